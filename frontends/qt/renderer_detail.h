// What the renderer's files share: units, conversions, fonts, paint order, and what a form window
// remembers of each control (its look at the last sync, the widget bound to a list or text box).
#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "renderer.h"

namespace zorvan::qt::detail {

constexpr double kTwips = ui::kTwipsPerPixel;
using ui::PaintOrder;
using ui::UnitOf;

QColor ToQt(ui::Rgb c);
QString Q(const std::string& s);
QFont FontFor(const std::string& name, double points, bool bold);
// Where a label's text lies (a label without a size takes its text's size).
QRect LabelTextRect(const ui::Label& l, QRect r);
// A tool tip shown as the plain text it is.
QString PlainTip(const std::string& s);

}  // namespace zorvan::qt::detail

namespace zorvan::qt {

// What a control looked like at the last sync.
struct FormWindow::Look {
    QRect rect;
    bool visible = false;
    std::size_t z = 0;
    ui::Picture picture;
    std::string caption;
    ui::Rgb fore, back;
    bool transparent = true, bold = false, stretch = false;
    double fontSize = 0;
    int align = 0;
    std::size_t paintedCount = 0;
    std::vector<ui::Picture> painted;
    std::vector<double> paintedRects;
    std::uint64_t shown = 0;  // an animated view's picture
    bool operator==(const Look&) const = default;
};

// A real widget standing for a list box or a text box.
struct FormWindow::Bound {
    QWidget* widget = nullptr;
    std::vector<std::string> items;
    int listIndex = -2, topIndex = -2;
    std::string text;
    bool updating = false;
    // What was last pushed to the widget: a widget is only touched (and so repainted) for a change.
    bool styled = false, enabled = true, locked = false;
    std::string tip;
    int maxLength = -1;
    ui::Rgb fore, back;
    double fontSize = -1;
};

// One sync of a form's controls: what it found so far.
struct FormWindow::SyncPass {
    bool structure = false;              // the set or order of controls changed: look at all
    std::vector<ui::Control*> order;     // paint order
    QRegion dirty;
    std::map<const ui::Control*, Look> looks;  // the new looks, when the structure changed
    std::vector<const ui::Control*> changedContainers;
    std::vector<QWidget*> widgetOrder;   // the list and text box widgets in paint order
    // Inside a picture box that changed: its place or visibility may have moved the control.
    bool insideChanged(const ui::Control& c) const {
        for (const ui::Control* p = c.container(); p; p = p->container())
            if (std::find(changedContainers.begin(), changedContainers.end(), p) != changedContainers.end()) return true;
        return false;
    }
};

}  // namespace zorvan::qt
