#pragma once

#include <QString>

// Names come from the provider and from the hand-editable file. Control characters would show
// raw in a cell, and bidirectional embeddings, overrides and isolates would reorder the digits
// shown beside a name: all of them are removed as a name is read.
QString without_layout_controls(const QString& text);

// The name inside a first-strong isolate (U+2068 … U+2069), so that in a composed text no name
// can move the numbers beside it, whatever its direction.
QString isolated(const QString& name);
