/*
 * Shows suggestions in a list laid over the window under the input field. Line n of the list
 * stands for _suggestions[n], and a click or a Return is turned into a suggestion by that index.
 * Each line also carries its parts in item roles, from which the delegate measures and draws it
 * with the typed text in bold. The owner opens the list, moves the choice, asks for it and
 * dismisses the list; while open, it follows the field and the window through an event filter.
 */
#include "ui/suggestion_list.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "market/codes.h"
#include "market/name_text.h"
#include "market/quote.h"

namespace {

// Set by show_suggestions for the delegate. A line without CODE_ROLE, such as the notice that
// suggestions are unavailable, is drawn and measured the ordinary way.
constexpr int TYPED_ROLE = Qt::UserRole;
constexpr int NAME_ROLE = Qt::UserRole + 1;
constexpr int CODE_ROLE = Qt::UserRole + 2;
constexpr int KIND_ROLE = Qt::UserRole + 3;
const QColor SECONDARY_COLOR(0x88, 0x88, 0x88);
const QString GAP = QString(QChar(0x3000));

// One run of a line, drawn in bold when it is the typed text, in grey when it is secondary.
struct Run {
    // The order of the fields matters: runs are built in place as text, marked, secondary.
    QString text;
    bool marked = false;
    bool secondary = false;
};

// The text in runs, the first place where `typed` stands in it (in any case) marked.
QList<Run> marked_runs(const QString& text, const QString& typed) {
    // Typing 005 splits 600577 into 6, 005 and 77, with the middle run marked. Empty text would be
    // found at position 0, so it is ruled out first. Pinyin that stands in neither name nor code
    // leaves the text as one plain run.
    const qsizetype at = typed.isEmpty() ? -1 : text.indexOf(typed, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return {{text}};
    }
    return {{text.left(at)}, {text.mid(at, typed.size()), true}, {text.mid(at + typed.size())}};
}

// Draws a suggestion's line from its runs, so that no name is ever read as markup.
class MarkedLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.data(CODE_ROLE).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // The style draws the background and the selection with no text; the runs are then drawn
        // on top. With the text left in, the line would be drawn twice.
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        const bool selected = item.state.testFlag(QStyle::State_Selected);
        const QColor text_color =
            item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        int x = area.left() + MARGIN / 2;
        for (const Run& run : runs(index)) {
            QFont font = item.font;
            font.setBold(run.marked);
            painter->setFont(font);
            // On a selected line the grey gives way to the highlight's text colour, which is
            // chosen to be read on that background.
            painter->setPen(run.secondary && !selected ? SECONDARY_COLOR : text_color);
            painter->drawText(QRect(x, area.top(), area.right() - x, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.text);
            // Measured in the font the run was drawn in, since bold is usually wider and the next
            // run must start after it.
            x += QFontMetrics(font).horizontalAdvance(run.text);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(CODE_ROLE).isValid()) {
            int width = 0;
            for (const Run& run : runs(index)) {
                QFont font = option.font;
                font.setBold(run.marked);
                width += QFontMetrics(font).horizontalAdvance(run.text);
            }
            // The base size measures the line in one font, so the bold run could be cut off. Runs
            // of 150 pixels ask for 162; a wider base size is kept.
            size.setWidth(std::max(size.width(), width + 2 * MARGIN));
        }
        return size;
    }

private:
    static constexpr int MARGIN = 6;

    // Both paint and sizeHint build their line here, so what is measured is what is drawn. The
    // kind is not searched for the typed text.
    static QList<Run> runs(const QModelIndex& index) {
        const QString typed = index.data(TYPED_ROLE).toString();
        QList<Run> line = marked_runs(index.data(NAME_ROLE).toString(), typed);
        line.append({GAP});
        line.append(marked_runs(index.data(CODE_ROLE).toString(), typed));
        line.append({GAP + index.data(KIND_ROLE).toString(), false, true});
        return line;
    }
};

}  // namespace

SuggestionList::SuggestionList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("suggestions"));
    setAccessibleName(QStringLiteral("候选股票"));
    // The field keeps the keyboard: a click on a line picks it without taking the focus.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither bar is needed for the height, as _place makes the list tall enough for all its
    // lines.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setItemDelegate(new MarkedLineDelegate(this));
    // Hidden explicitly, or it would appear together with its parent when that is first shown.
    hide();
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int line = row(item);
        // The unavailable notice is a line with no suggestion behind it, so a click on it stops
        // here.
        if (line >= 0 && line < _suggestions.size()) {
            emit picked(_suggestions[line]);
        }
    });
}

// `typed` is kept as given and later compared with trimmed text, so it must come without outer
// spaces.
void SuggestionList::show_suggestions(const QString& typed, const QList<Suggestion>& suggestions,
                                      QWidget* field) {
    clear();
    _suggestions = suggestions;
    _typed = typed;
    _moved = false;
    for (const Suggestion& suggestion : suggestions) {
        const QString name = isolated(cut_for_display(suggestion.name));
        const QString code = strip_prefix(suggestion.code);
        auto* item = new QListWidgetItem(name + GAP + code + GAP + suggestion.kind, this);
        item->setData(TYPED_ROLE, typed);
        item->setData(NAME_ROLE, name);
        item->setData(CODE_ROLE, code);
        item->setData(KIND_ROLE, suggestion.kind);
    }
    setCurrentRow(0);
    _open_under(field);
}

void SuggestionList::show_unavailable(QWidget* field) {
    clear();
    // With no suggestions held, choice_for and move_choice offer nothing, and Return falls through
    // to looking up the text.
    _suggestions.clear();
    _typed.clear();
    auto* item = new QListWidgetItem(UNAVAILABLE_TEXT, this);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(SECONDARY_COLOR);
    _open_under(field);
}

void SuggestionList::dismiss() {
    hide();
    // Emptied once the event that dismissed it is handled: a click's own handler may dismiss
    // the list while the view still reads the line clicked. Lines left in a hidden list would
    // still be read out by screen readers.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the list was opened again before this call ran, its new lines stay. _suggestions
            // is left alone, so the reference passed along with picked() outlives a dismissal by
            // the receiver.
            if (isHidden()) {
                clear();
            }
        },
        Qt::QueuedConnection);
}

// Lines for gzm still open when the text is gzmt give no choice, so Return acts on the new text.
// If the user had moved through them with the arrows, the line chosen counts all the same.
std::optional<Suggestion> SuggestionList::choice_for(const QString& typed) const {
    const int line = currentRow();
    if (isHidden() || line < 0 || line >= _suggestions.size() ||
        (typed.trimmed() != _typed && !_moved)) {
        return std::nullopt;
    }
    return _suggestions[line];
}

bool SuggestionList::move_choice(int step) {
    if (isHidden() || _suggestions.isEmpty()) {
        return false;
    }
    const auto last = static_cast<int>(_suggestions.size() - 1);
    // Stops at the ends: on the last of three lines, a step down gives 3, held to 2. Even then
    // _moved is set, as the key press shows that the user means this line.
    setCurrentRow(std::clamp(currentRow() + step, 0, last));
    _moved = true;
    return true;
}

// Watches the field and its window, so the list is placed anew when either moves or is resized or
// laid out again. The event itself is left to the base class.
bool SuggestionList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest) &&
        isVisible()) {
        _place();
    }
    return QListWidget::eventFilter(watched, event);
}

void SuggestionList::_open_under(QWidget* field) {
    // Over the rest of the window, not clipped by the row the field stands in.
    if (parentWidget() != field->window()) {
        // Changing the parent also hides a widget, which is one reason show() has to follow below.
        setParent(field->window());
    }
    if (_field != field) {
        if (_field) {
            _field->removeEventFilter(this);
        }
        _field = field;
        field->installEventFilter(this);
        field->window()->installEventFilter(this);
    }
    // Placed before it is shown, so that it does not appear for a moment where it last stood.
    _place();
    show();
    raise();
}

void SuggestionList::_place() {
    if (!_field || !parentWidget()) {
        return;
    }
    const QPoint below = _field->mapTo(parentWidget(), QPoint(0, _field->height()));
    const int frame = 2 * frameWidth();
    // At least as wide as the field, wider for a long line, but not past the window's right edge.
    // With a field 200 wide at x 10, lines needing 262 and a window of 400, the width is 262; in a
    // window of 250 it is 240.
    const int width = std::min(std::max(_field->width(), sizeHintForColumn(0) + frame),
                               parentWidget()->width() - below.x());
    int height = frame;
    for (int line = 0; line < count(); ++line) {
        height += sizeHintForRow(line);
    }
    // A field that starts beyond the window's right edge gives a negative width, which is raised
    // to 0.
    setGeometry(below.x(), below.y(), std::max(width, 0), height);
}
