// Standard controls and menu bars of the Qt window adapter.
#include "platform/qt/HostWidget.h"

namespace vk27 {

namespace {

// Plain check boxes and radio buttons only notify; their owner sets the check.
class TPlainCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click, before it emits clicked. Doing nothing here leaves the check as it
    // was, while the signal still arrives and CreateControl's connection turns it into BN_CLICKED.
    void nextCheckState() override {}
};

class TPlainRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

} // namespace

// ---- Controls

TWndHandle TQtWindowAdapter::CreateControl(const TControlParams& params)
{
    THostWidget* parent = HostOf(params.Parent);
    if (parent == nullptr)
        return {};
    const QString text = FromSystemText(params.Text);
    QWidget* widget = nullptr;
    // The button type is a number in the masked bits of the style, not a set of flags, so it is
    // compared whole.
    const std::uint32_t type = params.Style & kButtonTypeMask;
    switch (params.Kind) {
    case TControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        // Inside a QDialog Qt makes push buttons auto-default, and Enter would then press
        // whichever one has the focus.
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case TControlKind::CheckBox: {
        // The two auto types toggle themselves through Qt's own class; for the others the check
        // changes only through SetChecked or SetCheckState.
        QCheckBox* box = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE ? new QCheckBox(text, parent)
                                                                          : new TPlainCheckBox(text, parent);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        widget = box;
        break;
    }
    case TControlKind::RadioButton: {
        QRadioButton* radio =
            type == BS_AUTORADIOBUTTON ? new QRadioButton(text, parent) : new TPlainRadioButton(text, parent);
        // Exclusivity is the owner's business for plain buttons.
        radio->setAutoExclusive(type == BS_AUTORADIOBUTTON);
        widget = radio;
        break;
    }
    case TControlKind::Label:
        widget = new QLabel(text, parent);
        break;
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly((params.Style & ES_READONLY) != 0);
        widget = edit;
        break;
    }
    case TControlKind::DropList:
        widget = new QComboBox(parent);
        break;
    case TControlKind::DropEdit: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        widget = combo;
        break;
    }
    }
    // Widget is used from here on without a check, so a new control kind needs a case above that
    // sets it. A negative width becomes 0.
    widget->setGeometry(params.X, params.Y, std::max(params.Width, 0), FaceHeight(widget, params.Height));
    widget->setProperty(kIdProperty, params.Id);
    // Signals are connected only after the text is set and the handle exists. The initial text of
    // an edit therefore sends no EN_CHANGE, and ControlNotify can find the slot of its sender.
    const TWndHandle handle = Register(widget, nullptr, parent->Handle, params.Id);
    // The signals differ in what sets them off: textChanged also fires when the program changes
    // the text, clicked also on click(), but activated only when the user picks an item.
    // SetCurrentItem thus sends no CBN_SELCHANGE.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, ContextObject(),
                         [this, button]() { ControlNotify(button, BN_CLICKED); });
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QObject::connect(edit, &QLineEdit::textChanged, ContextObject(),
                         [this, edit]() { ControlNotify(edit, EN_CHANGE); });
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        QObject::connect(combo, &QComboBox::activated, ContextObject(),
                         [this, combo]() { ControlNotify(combo, CBN_SELCHANGE); });
    widget->show();
    return handle;
}

void TQtWindowAdapter::ControlNotify(QWidget* control, std::uint32_t code)
{
    // The slot is looked up at each signal, so a number changed by SetControlId is used from the
    // next notification on. A control whose handle no longer resolves sends nothing.
    const TWndHandle handle = HandleOfWidget(control);
    TSlot* slot = Resolve(handle);
    if (slot == nullptr)
        return;
    // The receiver may destroy the control or create others, so the slot is not used after this
    // call.
    SendMessage(slot->Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(slot->Id), code),
                handle.Pack());
}

void TQtWindowAdapter::SetChecked(TWndHandle control, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Widget(control))) {
        // Qt ignores setChecked on a button that is not checkable, which is how push buttons
        // start. The change emits no clicked signal, so the parent gets no BN_CLICKED.
        button->setCheckable(true);
        button->setChecked(checked);
    }
}

bool TQtWindowAdapter::IsChecked(TWndHandle control)
{
    // A three-state box in its indeterminate state counts as checked for Qt, not for us.
    if (auto* box = qobject_cast<QCheckBox*>(Widget(control)))
        return box->checkState() == Qt::Checked;
    // Radio buttons and checkable push buttons have two states only. A handle that is stale or
    // names no button reads as unchecked.
    auto* button = qobject_cast<QAbstractButton*>(Widget(control));
    return button != nullptr && button->isChecked();
}

void TQtWindowAdapter::SetCheckState(TWndHandle control, std::int32_t state)
{
    auto* box = qobject_cast<QCheckBox*>(Widget(control));
    if (box == nullptr)
        return;
    // Any value other than the two named ones clears the box. Qt itself turns a box into a
    // three-state one when it is set to partially checked.
    box->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked
                       : state == BST_CHECKED     ? Qt::Checked
                                                  : Qt::Unchecked);
}

void TQtWindowAdapter::SelectAll(TWndHandle edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(Widget(edit)))
        line->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(Widget(edit));
             combo != nullptr && combo->lineEdit() != nullptr)
        combo->lineEdit()->selectAll();
}

void TQtWindowAdapter::ClickButton(TWndHandle control)
{
    // This takes the same path as a mouse click: an auto button toggles first, a plain one keeps
    // its check, and both then send BN_CLICKED. Qt ignores the call on a disabled button.
    if (auto* button = qobject_cast<QAbstractButton*>(Widget(control)))
        button->click();
}

TWndHandle TQtWindowAdapter::GetDlgItem(TWndHandle parent, std::int32_t id)
{
    if (!IsWindow(parent))
        return {};
    // Slot 0 is skipped, as it stands for no window. Only direct children are compared, and if two
    // share a number the one in the lower slot is returned, which need not be the older one since
    // the search goes by slot index.
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        const TSlot& slot = Slots[i];
        // Plain controls are registered without a host. Hosts that have a frame of their own are
        // passed over even when their parent and number match.
        if (slot.Live && slot.Parent == parent && slot.Id == id && slot.Widget &&
            (slot.Host == nullptr || slot.Host->Frame == nullptr))
            return {i, slot.Generation};
    }
    return {};
}

void TQtWindowAdapter::SetFocus(TWndHandle window)
{
    if (QWidget* widget = Widget(window))
        widget->setFocus(Qt::OtherFocusReason);
}

TWndHandle TQtWindowAdapter::GetFocus()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? HandleOfWidget(focus) : TWndHandle{};
}

void TQtWindowAdapter::SetControlId(TWndHandle control, std::int32_t id)
{
    TSlot* slot = Resolve(control);
    if (slot == nullptr || !slot->Widget)
        return;
    // The number is kept twice, in the slot and as a widget property, and both must change
    // together.
    slot->Id = id;
    slot->Widget->setProperty(kIdProperty, id);
}

std::int32_t TQtWindowAdapter::GetControlId(TWndHandle control)
{
    const TSlot* slot = Resolve(control);
    // The result 0 also stands for a handle that does not resolve, so it does not prove that the
    // control exists.
    return slot != nullptr ? slot->Id : 0;
}

void TQtWindowAdapter::AddListItem(TWndHandle control, std::string_view text)
{
    if (auto* combo = qobject_cast<QComboBox*>(Widget(control)))
        combo->addItem(FromSystemText(text));
}

void TQtWindowAdapter::SetCurrentItem(TWndHandle control, std::int32_t index)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(control));
    // Index -1 clears the selection. With three items -1 to 2 are accepted, and anything else
    // leaves the selection alone.
    if (combo != nullptr && index >= -1 && index < combo->count())
        combo->setCurrentIndex(index);
}

std::int32_t TQtWindowAdapter::GetCurrentItem(TWndHandle control)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(control));
    return combo != nullptr ? combo->currentIndex() : -1;
}

// ---- Menus

TQtWindowAdapter::TMenuSlot* TQtWindowAdapter::ResolveMenu(TMenuHandle menu)
{
    // A handle is good only while its slot is live, the generations agree and the widget still
    // exists. Do not keep the returned pointer across RegisterMenu, which may grow the table.
    if (menu.Index == 0 || menu.Index >= Menus.size())
        return nullptr;
    TMenuSlot& slot = Menus[menu.Index];
    if (!slot.Live || slot.Generation != menu.Generation || !slot.Widget)
        return nullptr;
    return &slot;
}

TMenuHandle TQtWindowAdapter::RegisterMenu(QWidget* menu, bool isBar)
{
    // The first free slot from 1 up is reused before the table grows. Entry 0 must already be
    // there: with an empty table index 1 would not equal the size and nothing would be appended.
    std::uint32_t index = 1;
    while (index < Menus.size() && Menus[index].Live)
        ++index;
    if (index == Menus.size())
        Menus.emplace_back();
    TMenuSlot& slot = Menus[index];
    // A new generation makes handles from the slot's earlier use stale: after {3, 1} is destroyed
    // the next menu there is {3, 2}. On wrap-around 0 is left out.
    ++slot.Generation;
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.IsBar = isBar;
    slot.Widget = menu;
    slot.ParentMenu = {};
    slot.Window = {};
    const TMenuHandle handle{index, slot.Generation};
    // The widget carries its own handle, generation in the upper 32 bits and index in the lower:
    // index 3, generation 2 is stored as 0x200000003. OnMenuAction takes it apart again.
    menu->setProperty(kMenuProperty,
                      QVariant::fromValue<qulonglong>((qulonglong{handle.Generation} << 32) | index));
    // However the menu goes (with its window, its parent menu or cleared), its handle goes too.
    QObject::connect(menu, &QObject::destroyed, ContextObject(), [this, handle]() {
        // The generation is compared so that a slot already given to another menu is left alone.
        // The handle is captured rather than a slot pointer, since the table may have grown by
        // then.
        if (handle.Index < Menus.size() && Menus[handle.Index].Generation == handle.Generation) {
            Menus[handle.Index].Live = false;
            Menus[handle.Index].Widget = nullptr;
        }
    });
    return handle;
}

TMenuHandle TQtWindowAdapter::CreateMenuBar()
{
    return RegisterMenu(new QMenuBar(nullptr), true);
}

TMenuHandle TQtWindowAdapter::CreateSubMenu()
{
    return RegisterMenu(new QMenu(nullptr), false);
}

void TQtWindowAdapter::DestroyMenu(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    // Only a menu without a parent is deleted here. An attached one belongs to its frame or parent
    // menu and goes with it, or through ClearMenu.
    if (slot == nullptr || slot->Widget->parent() != nullptr)
        return;
    // The destroyed handler from RegisterMenu frees the slot. Submenus are Qt children of this
    // widget, so they are deleted too and their slots freed the same way.
    delete slot->Widget.data();
}

void TQtWindowAdapter::AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    QWidget* widget = slot->Widget.data();
    // The menu is made the action's parent, which is how ClearMenu knows that it may delete it.
    auto* action = new QAction(FromSystemText(text), widget);
    action->setData(id);
    // A check mark is the window's to set: undo the toggle Qt makes on a checkable item before
    // the command is sent.
    QObject::connect(action, &QAction::triggered, ContextObject(), [this, widget, action, id](bool checked) {
        if (action->isCheckable())
            action->setChecked(!checked);
        OnMenuAction(widget, id);
    });
    widget->addAction(action);
}

void TQtWindowAdapter::AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text)
{
    TMenuSlot* slot = ResolveMenu(menu);
    TMenuSlot* sub = ResolveMenu(subMenu);
    // Refused are a bar as a submenu, a menu that already has a parent, and a menu put directly
    // into itself.
    if (slot == nullptr || sub == nullptr || sub->IsBar || sub->Widget->parent() != nullptr ||
        menu == subMenu)
        return;
    auto* popup = static_cast<QMenu*>(sub->Widget.data());
    popup->setTitle(FromSystemText(text));
    // Without the flags setParent would reset them and the popup would become an embedded child.
    // The parent set here gives ownership and is also the path that OnMenuAction climbs to the
    // bar.
    popup->setParent(slot->Widget.data(), popup->windowFlags());
    sub->ParentMenu = menu;
    if (slot->IsBar)
        static_cast<QMenuBar*>(slot->Widget.data())->addMenu(popup);
    else
        static_cast<QMenu*>(slot->Widget.data())->addMenu(popup);
}

void TQtWindowAdapter::AppendSeparator(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    if (slot->IsBar)
        static_cast<QMenuBar*>(slot->Widget.data())->addSeparator();
    else
        static_cast<QMenu*>(slot->Widget.data())->addSeparator();
}

void TQtWindowAdapter::ClearMenu(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    QWidget* widget = slot->Widget.data();
    const QList<QAction*> actions = widget->actions();
    for (QAction* action : actions) {
        widget->removeAction(action);
        // A submenu's entry is the submenu's own action: deleting the submenu deletes it too, so
        // it must not be touched afterwards.
        QMenu* sub = QMenu::menuInAction(action);
        // Only submenus owned by this menu are deleted with their entry.
        if (sub != nullptr && sub->parent() == widget) {
            const bool entryIsSubmenus = action == sub->menuAction();
            delete sub;
            if (entryIsSubmenus)
                continue;
        }
        if (action->parent() == widget)
            delete action;
    }
}

bool TQtWindowAdapter::SetMenu(TWndHandle window, TMenuHandle bar)
{
    THostWidget* host = HostOf(window);
    TMenuSlot* slot = ResolveMenu(bar);
    if (host == nullptr || host->Frame == nullptr || (slot != nullptr && !slot->IsBar))
        return false;
    // The old bar is detached, not deleted. Its handle stays valid, so the caller can give it to
    // another window or pass it to DestroyMenu.
    if (TMenuSlot* old = ResolveMenu(host->Menu)) {
        old->Window = {};
        host->Frame->MenuBar = nullptr;
        old->Widget->hide();
        old->Widget->setParent(nullptr);
    }
    host->Menu = {};
    // A bar handle that does not resolve means no menu: the old bar has gone, the frame is laid
    // out without one and the call succeeds.
    if (slot == nullptr) {
        host->Frame->Arrange();
        return true;
    }
    auto* menuBar = static_cast<QMenuBar*>(slot->Widget.data());
    menuBar->setParent(host->Frame);
    host->Frame->MenuBar = menuBar;
    // Qt hides a widget when its parent changes, so the bar has to be shown again.
    menuBar->show();
    slot->Window = window;
    host->Menu = bar;
    host->Frame->Arrange();
    return true;
}

TMenuHandle TQtWindowAdapter::GetMenu(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr || ResolveMenu(host->Menu) == nullptr)
        return {};
    return host->Menu;
}

QAction* TQtWindowAdapter::FindAction(TMenuHandle menu, std::int32_t id)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return nullptr;
    // The menu's own items are tried before those of its submenus. Submenus wait on a stack, so
    // the last one is searched first: with File and Edit on a bar, a number used in both is found
    // in Edit.
    std::vector<QWidget*> pending{slot->Widget.data()};
    while (!pending.empty()) {
        QWidget* widget = pending.back();
        pending.pop_back();
        for (QAction* action : widget->actions()) {
            if (QMenu* sub = QMenu::menuInAction(action)) {
                // The entry of a submenu is never a match itself; only the items inside it can be
                // found by number.
                pending.push_back(sub);
                continue;
            }
            // An invalid QVariant converts to 0, so without the validity test an action that has
            // no number would match id 0.
            if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == id)
                return action;
        }
    }
    return nullptr;
}

void TQtWindowAdapter::OnMenuAction(QWidget* menu, std::int32_t id)
{
    // Up to the bar, whose window gets the command.
    QWidget* widget = menu;
    // The climb follows the parents set by AppendSubMenu. A popup that hangs under no bar ends in
    // null and its command is dropped.
    while (widget != nullptr && qobject_cast<QMenuBar*>(widget) == nullptr)
        widget = qobject_cast<QMenu*>(widget) != nullptr ? widget->parentWidget() : nullptr;
    if (widget == nullptr)
        return;
    const QVariant value = widget->property(kMenuProperty);
    if (!value.isValid())
        return;
    const qulonglong bits = value.toULongLong();
    const TMenuHandle bar{static_cast<std::uint32_t>(bits & 0xFFFFFFFFu),
                          static_cast<std::uint32_t>(bits >> 32)};
    TMenuSlot* slot = ResolveMenu(bar);
    if (slot == nullptr)
        return;
    // Code 0 and a zero last argument set a menu command apart from the one ControlNotify sends,
    // which carries the control's handle there.
    SendMessage(slot->Window, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(id), 0), 0);
}

bool TQtWindowAdapter::EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    action->setEnabled(enabled);
    return true;
}

bool TQtWindowAdapter::CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    // Qt ignores setChecked on an action that is not checkable. From now on Qt also toggles the
    // item when it is chosen, which the handler in AppendMenuItem undoes.
    action->setCheckable(true);
    action->setChecked(checked);
    return true;
}

bool TQtWindowAdapter::IsMenuItemGrayed(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    // An unknown number counts as not grayed, so false does not prove that the item exists.
    return action != nullptr && !action->isEnabled();
}

bool TQtWindowAdapter::IsMenuItemChecked(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    return action != nullptr && action->isChecked();
}

bool TQtWindowAdapter::SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    action->setText(FromSystemText(text));
    return true;
}

std::string TQtWindowAdapter::GetMenuItemText(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    return action != nullptr ? ToSystemText(action->text()) : std::string{};
}

bool TQtWindowAdapter::TriggerMenuItem(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    // The result tells the caller whether a command was set off; trigger itself would do nothing,
    // without a word, on a disabled action.
    if (action == nullptr || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace vk27
