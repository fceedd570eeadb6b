// Input: what lies under the mouse, and mouse, key, focus, window-state and close events turned
// into the model's events (delivered through the front-end's guard).
#include "renderer_detail.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolTip>

namespace zorvan::qt {

using namespace detail;

namespace {

// Bits as the handlers expect them: Shift 1, Ctrl 2, Alt 4, so Shift+Alt gives 5; any other
// modifier is dropped.
int ShiftMask(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Right gives 2 and middle 4; every other button, NoButton included, counts as the left button, 1.
int ButtonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 1;
    }
}

// The key codes the client's handlers expect (letters and digits as their upper-case ASCII).
int KeyCode(int k) {
    // Qt's values for A–Z and 0–9 equal their upper-case ASCII codes, so these pass through
    // unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    // Function keys run on from 112: F1 gives 112, F12 gives 123, F24 gives 135.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    // Keys not listed give 0; KeyDown and KeyUp are still sent, with code 0.
    default: return 0;
    }
}

// The character of a key press for KeyPress (0: none).
int KeyAscii(const QKeyEvent* e) {
    // These keys report their control character whatever text() holds.
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    QString t = e->text();
    // Only one printable ASCII character counts: empty text (arrows), several characters or
    // non-ASCII characters give 0, so no KeyPress follows.
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 127) return t[0].unicode();
    return 0;
}

}  // namespace

// The grab offset from the frame's top-left lets mouseMoveEvent move the window under the pointer;
// pressed_ is cleared so the ending release sends no Click, and grabMouse keeps moves coming
// outside the window until mouseReleaseEvent ends the move.
void FormWindow::startManualMove(QPoint globalPos) {
    manualMove_ = true;
    moveGrab_ = globalPos - frameGeometry().topLeft();
    pressed_ = nullptr;
    grabMouse();
}

// Walks the paint order of the last sync from the top down, using the synced looks rather than the
// live model; list and text boxes are skipped because their widgets take their own mouse events.
ui::Control* FormWindow::hit(QPoint pt) {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        ui::Control* c = *it;
        if (c->type() == ui::ControlType::ListBox || c->type() == ui::ControlType::TextBox) continue;
        auto look = looks_.find(c);
        if (look == looks_.end() || !look->second.visible || !look->second.rect.contains(pt)) continue;
        // Inside its container only.
        bool inside = true;
        // Every container's synced rect must also hold the point, so the part of a control
        // sticking out of its picture box cannot be hit; a container with no look rejects it.
        for (ui::Control* p = c->container(); p; p = p->container()) {
            auto pl = looks_.find(p);
            if (pl == looks_.end() || !pl->second.rect.contains(pt)) { inside = false; break; }
        }
        if (!inside) continue;
        // A disabled control lets its container have the mouse.
        ui::Control* target = c;
        while (target && !target->Enabled) target = target->container();
        // Returns at the first control found even when the walk up ends at nullptr: a disabled
        // control with no enabled container gives the mouse to the form, not to what lies below
        // it.
        return target;
    }
    return nullptr;
}

ui::MouseEvent FormWindow::mouse(const QMouseEvent* e, ui::Control* target) const {
    ui::MouseEvent m;
    // On press and release button() is the button that changed; on a move it is NoButton, so the
    // held buttons decide, right before middle before left.
    m.button = ButtonCode(e->button() != Qt::NoButton ? e->button()
                          : (e->buttons() & Qt::RightButton) ? Qt::RightButton
                          : (e->buttons() & Qt::MiddleButton) ? Qt::MiddleButton : Qt::LeftButton);
    if (e->type() == QEvent::MouseMove && e->buttons() == Qt::NoButton) m.button = 0;
    m.shift = ShiftMask(e->modifiers());
    // Coordinates are relative to the target's synced top-left, scaled by its container's unit: a
    // control at pixel (100,40) on the form hit at (110,50) gets (150,150) twips.
    QPoint pos = e->position().toPoint();
    if (target) {
        auto it = looks_.find(target);
        QPoint origin = it != looks_.end() ? it->second.rect.topLeft() : QPoint();
        double unit = UnitOf(target->container());
        m.x = (pos.x() - origin.x()) * unit;
        m.y = (pos.y() - origin.y()) * unit;
    } else {
        // With no target the form gets twips from its own origin: pixel (10,4) gives (150,60).
        m.x = pos.x() * kTwips;
        m.y = pos.y() * kTwips;
    }
    return m;
}

void FormWindow::mousePressEvent(QMouseEvent* e) {
    if (manualMove_) return;
    ui::Control* c = hit(e->position().toPoint());
    pressed_ = c;
    pressedDouble_ = false;
    auto m = mouse(e, c);
    // Picture boxes have no widget, so focus from a click is set in the model and in applied_ (so
    // the next syncFocus sees no change), and the window takes keyboard focus to receive the keys.
    if (c && c->type() == ui::ControlType::PictureBox && form_.focused != c) {
        form_.focused = c;
        applied_.focused = c;
        setFocus(Qt::MouseFocusReason);
    }
    if (c) send([c, m] { if (c->events.MouseDown) c->events.MouseDown(*c, m); });
    else send([this, m] { if (form_.events.MouseDown) form_.events.MouseDown(m); });
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (manualMove_) return;
    ui::Control* c = hit(e->position().toPoint());
    // Only a control with a DblClick handler takes the double click, and pressedDouble_ keeps the
    // following release from sending Click; otherwise it counts as another press.
    if (c && c->events.DblClick) {
        pressed_ = c;
        pressedDouble_ = true;
        send([c] { if (c->events.DblClick) c->events.DblClick(*c); });
        return;
    }
    mousePressEvent(e);
}

void FormWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (manualMove_) {
        manualMove_ = false;
        releaseMouse();
        return;
    }
    // A handler may have removed the pressed control since the press; the release then goes to the
    // form.
    ui::Control* c = alive(pressed_) ? pressed_ : nullptr;
    bool dbl = pressedDouble_;
    pressed_ = nullptr;
    auto m = mouse(e, c);
    // Click needs the release over the control that was pressed: press a control, drag off and
    // release, and only MouseUp is sent.
    bool over = c && hit(e->position().toPoint()) == c;
    if (c) {
        send([c, m] { if (c->events.MouseUp) c->events.MouseUp(*c, m); });
        // alive is asked again after MouseUp has been sent, since that handler may have removed
        // the control.
        if (over && !dbl && alive(c)) send([c] { if (c->events.Click) c->events.Click(*c); });
    } else {
        send([this, m] { if (form_.events.MouseUp) form_.events.MouseUp(m); });
    }
}

void FormWindow::mouseMoveEvent(QMouseEvent* e) {
    if (manualMove_) {
        // Keeps the grab offset, so the window follows the pointer.
        move(e->globalPosition().toPoint() - moveGrab_);
        return;
    }
    // While a button is held the pressed control keeps the mouse.
    ui::Control* c = (e->buttons() != Qt::NoButton && alive(pressed_)) ? pressed_ : hit(e->position().toPoint());
    auto m = mouse(e, c);
    if (c) send([c, m] { if (c->events.MouseMove) c->events.MouseMove(*c, m); });
    else send([this, m] { if (form_.events.MouseMove) form_.events.MouseMove(m); });
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
    int code = KeyCode(e->key()), shift = ShiftMask(e->modifiers());
    int ascii = KeyAscii(e);
    // The focused control is a picture box focused by a click or a widget's control recorded on
    // FocusIn.
    ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
    // KeyDown goes to the control if it has a handler, else to the form; KeyPress goes only to the
    // control and only for a character, and a change the handler makes to a is dropped.
    send([this, c, code, shift, ascii] {
        if (c && c->events.KeyDown) c->events.KeyDown(*c, code, shift);
        else if (form_.events.KeyDown) form_.events.KeyDown(code, shift);
        int a = ascii;
        if (c && a && c->events.KeyPress) c->events.KeyPress(*c, a);
    });
}

// Only a focused control gets KeyUp; the form never does.
void FormWindow::keyReleaseEvent(QKeyEvent* e) {
    int code = KeyCode(e->key()), shift = ShiftMask(e->modifiers());
    ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
    if (c) send([c, code, shift] { if (c->events.KeyUp) c->events.KeyUp(*c, code, shift); });
}

bool FormWindow::eventFilter(QObject* watched, QEvent* e) {
    // Bound widgets carry their control as the "zorvanControl" property; anything without it, or
    // whose control is gone, gets default handling.
    auto* ctl = static_cast<ui::Control*>(watched->property("zorvanControl").value<void*>());
    if (!ctl || !alive(ctl)) return QWidget::eventFilter(watched, e);
    // On a list's viewport only a double click on empty space, where no item lies, becomes
    // DblClick; the event still goes on to the list.
    if (watched->property("zorvanViewport").toBool()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            auto* list = qobject_cast<QListWidget*>(static_cast<QWidget*>(watched)->parentWidget());
            auto* m = static_cast<QMouseEvent*>(e);
            if (list && !list->itemAt(m->position().toPoint()))
                send([ctl] { if (ctl->events.DblClick) ctl->events.DblClick(*ctl); });
        }
        return QWidget::eventFilter(watched, e);
    }
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        int code = KeyCode(k->key()), shift = ShiftMask(k->modifiers()), ascii = KeyAscii(k);
        // after is handed to KeyPress by reference so the handler can change or clear the
        // character, and is read once send returns.
        int after = ascii;
        send([this, ctl, code, shift, ascii, &after] {
            // The window sees the keys of its text boxes and lists first (F1 hides the table
            // from inside the chat box too); it acts on function keys only.
            if (code >= 112 && code <= 123 && form_.events.KeyDown) form_.events.KeyDown(code, shift);
            if (ctl->events.KeyDown) ctl->events.KeyDown(*ctl, code, shift);
            if (ascii && ctl->events.KeyPress) ctl->events.KeyPress(*ctl, after);
        });
        // A handler that cleared the character swallows it.
        if (ascii && after == 0) return true;
        // A replaced character is inserted in a line edit in place of the key, and swallowed in a
        // list: a handler turning 'a' (97) into 'A' (65) puts 'A' into the text box.
        if (ascii && after != ascii) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->insert(QString(QChar(after)));
            return true;
        }
        // An unchanged character lets the widget handle the key as usual.
        return false;
    }
    case QEvent::FocusIn:
        // Recorded in applied_ too, so the next sync does not push this focus back to the widgets.
        form_.focused = ctl;
        applied_.focused = ctl;
        send([ctl] { if (ctl->events.GotFocus) ctl->events.GotFocus(*ctl); });
        return false;
    case QEvent::FocusOut:
        send([ctl] { if (ctl->events.LostFocus) ctl->events.LostFocus(*ctl); });
        return false;
    default: return QWidget::eventFilter(watched, e);
    }
}

bool FormWindow::event(QEvent* e) {
    // Canvas controls have no widgets, so their tips come from hit; no control or an empty tip
    // hides any shown tip, and returning true stops Qt's own tool tip handling.
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        ui::Control* c = hit(h->pos());
        if (c && !c->ToolTipText.empty()) QToolTip::showText(h->globalPos(), PlainTip(c->ToolTipText), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void FormWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        // Only minimised or not is told apart; a maximised window reads as Normal.
        auto now = isMinimized() ? ui::WindowState::Minimised : ui::WindowState::Normal;
        // Only a change the window system made is news to the core.
        if (now != form_.windowState && applied_.state == form_.windowState && isVisible()) {
            form_.windowState = now;
            applied_.state = now;
            ++form_.revision;
            send([this] { if (form_.events.Resize) form_.events.Resize(); });
        }
    } else if (e->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) send([this] { if (form_.events.Activate) form_.events.Activate(); });
        else send([this] { if (form_.events.Deactivate) form_.events.Deactivate(); });
    }
}

void FormWindow::closeEvent(QCloseEvent* e) {
    // The core decides what closing does.
    e->ignore();
    if (!deliver_) return;
    if (form_.events.Unload) send([this] { form_.events.Unload(); });
    else send([this] { form_.Hide(); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (!deliver_ || !isVisible()) return;
    // The window moved (dragged by the user): the model follows, so that windows placed relative to
    // it land in the right spot.
    QPoint p = frameGeometry().topLeft();
    // applied_ keeps syncPlace from moving the window back; the model is in twips, so a frame at
    // (100,50) gives Left 1500 and Top 750.
    applied_.left = p.x();
    applied_.top = p.y();
    form_.Left = p.x() * 15;
    form_.Top = p.y() * 15;
}

}  // namespace zorvan::qt
