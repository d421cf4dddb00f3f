#include "platform/quit_request.h"

// Package managers here replace the files of a running program: no one asks it to quit.
struct QuitRequest::Listener {};

QuitRequest::QuitRequest(QObject* parent) : QObject(parent) {}

QuitRequest::~QuitRequest() = default;
