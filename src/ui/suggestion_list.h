#pragma once

#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <optional>

#include "market/suggestion.h"

// The stocks that match what was typed, in a list that opens under the look-up field, over what
// lies below it in the window: each line the name with the typed text marked, the code as users
// know it and its kind. The field keeps the keyboard; the list only shows and takes clicks.
class SuggestionList final : public QListWidget {
    Q_OBJECT

public:
    // Shown in grey on the one line of a list when no source gives suggestions.
    static inline const QString UNAVAILABLE_TEXT = QStringLiteral("联想暂不可用，可直接输入代码");

    explicit SuggestionList(QWidget* parent = nullptr);

    // Opens the list under `field` with the suggestions for `typed`, the first one chosen.
    void show_suggestions(const QString& typed, const QList<Suggestion>& suggestions,
                          QWidget* field);
    // Opens the list under `field` with UNAVAILABLE_TEXT alone.
    void show_unavailable(QWidget* field);
    void dismiss();
    // The suggestion a Return picks: the chosen one while the list is open, if its lines are for
    // `typed` or the user moved the choice since they came.
    std::optional<Suggestion> choice_for(const QString& typed) const;
    // Moves the choice by `step` lines, within the list; false when it offers nothing to choose.
    bool move_choice(int step);

signals:
    void picked(const Suggestion& suggestion);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _open_under(QWidget* field);
    void _place();

    QList<Suggestion> _suggestions;
    QString _typed;
    bool _moved = false;
    QPointer<QWidget> _field;
};
