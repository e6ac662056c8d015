#include "app/widgets/languagebox.h"

#include <QEvent>
#include <QListView>

namespace {

// Whether a change of this kind lays a list out at once.
bool laysOut(const QEvent *event)
{
    return event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
}

// A list whose layout can be held while it is hidden: it is then left
// pending, and done where the list is first shown or measured (opening the
// box asks for its rows' places before it shows the list).
class HeldListView : public QListView
{
public:
    using QListView::QListView;

    bool held = false;

    void doItemsLayout() override
    {
        if (held) {
            scheduleDelayedItemsLayout();
            return;
        }
        QListView::doItemsLayout();
    }

protected:
    bool event(QEvent *event) override
    {
        // A new style sheet or font on a closed list.
        const bool hold = laysOut(event) && !isVisible() && !held;
        if (hold)
            held = true;
        const bool handled = QListView::event(event);
        if (hold)
            held = false;
        return handled;
    }
};

} // namespace

LanguageBox::LanguageBox(QWidget *parent) : MyConmboBox(parent)
{
    auto *list = new HeldListView(this);
    // Every row is one line of the box's font: measuring one row is enough,
    // and measuring each language's name would load each script's font.
    list->setUniformItemSizes(true);
    setView(list);
}

LanguageBox::~LanguageBox() = default;

void LanguageBox::changeEvent(QEvent *event)
{
    // The box lays its list out at each of its own font changes too.
    auto *list = dynamic_cast<HeldListView *>(view());
    const bool hold = laysOut(event) && list && !list->isVisible() && !list->held;
    if (hold)
        list->held = true;
    MyConmboBox::changeEvent(event);
    if (hold)
        list->held = false;
}
