#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include <zorvan/assets.h>

#include "qt_platform.h"
#include "renderer.h"

namespace zorvan::qt {
namespace {

// A small form: a pixel picture box at (10, 10) px holding a card, a stretched card and labels.
struct SmallForm : ui::Form {
    SmallForm() : ui::Form("Small") {
        Width = 300 * 15;
        Height = 200 * 15;
        BackColor = {0, 0, 80};
        add(box, "box");
        box.Move(150, 150, 280 * 15, 180 * 15);
        box.BackColor = {0, 120, 0};
        add(card, "card", &box);
        card.Move(5, 5, 1, 1);  // natural size: the picture's 90 x 120
        card.picture = ui::Picture::Gif(3);
        add(small, "small", &box);
        small.Move(150, 5, 45, 60);
        small.Stretch = true;
        small.picture = ui::Picture::Gif(3);
        add(text, "text", &box);
        text.Move(100, 140, 170, 30);
        text.ForeColor = ui::kWhite;
        text.FontSize = 12;
    }
    ui::PictureBox box;
    ui::Image card, small;
    ui::Label text;
};

QImage Card3() {
    const auto* b = assets::gif(3);
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(b->data), static_cast<qsizetype>(b->size)), "GIF")
        .convertToFormat(QImage::Format_RGB32);
}

// Columns in which the label painted anything white.
int InkWidth(const QImage& img, QRect area) {
    int left = area.right(), right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) > 160) { left = std::min(left, x); right = std::max(right, x); }
    return right >= left ? right - left + 1 : 0;
}

TEST(Render, AnAnimatedViewPaintsItsComposedFrameAtItsScaleOverWhatLiesBehind) {
    // A 2 x 1 GIF: red, then a transparent pixel; shown at twice its size.
    const std::vector<std::uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
        0x21, 0xF9, 4, 1, 0, 0, 1, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    SmallForm f;
    ui::AniGif view;
    f.add(view, "view", &f.box);
    view.Move(200, 100, 40, 40);
    ASSERT_TRUE(view.LoadAnimatedGIF_Array(gif));  // Stretch 1: scale 20, the view 40 x 20
    ASSERT_EQ(view.Width, 40);
    assets::EmbeddedResources res;
    QImage img = RenderFormToImage(f, res).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(10 + 200 + 5, 10 + 100 + 5), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(10 + 200 + 35, 10 + 100 + 5), qRgb(0, 120, 0));  // transparent: the box shows
    EXPECT_EQ(img.pixel(10 + 200 + 5, 10 + 100 + 30), qRgb(0, 120, 0));  // below the picture
}

TEST(Render, PicturesLandInPixelsOfTheirContainer) {
    assets::EmbeddedResources res;
    SmallForm f;
    QImage img = RenderFormToImage(f, res).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(300, 200));
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 80));         // the form
    EXPECT_EQ(img.pixel(12, 190 - 3), qRgb(0, 120, 0));  // the box, 10 px in
    QImage card = Card3();
    // The card at its own size at box (5, 5) = form (15, 15).
    for (QPoint p : {QPoint(20, 20), QPoint(45, 60), QPoint(70, 100), QPoint(10, 100)})
        EXPECT_EQ(img.pixel(p + QPoint(15, 15)), card.pixel(p)) << p.x() << "," << p.y();
    // Its rounded corners are transparent: the box shows through.
    EXPECT_EQ(img.pixel(15, 15), qRgb(0, 120, 0));
    // Stretched to 45 x 60: its centre matches the card's centre, and it stops at its size.
    QColor mid(img.pixel(160 + 22, 15 + 30)), cardMid(card.pixel(45, 60));
    EXPECT_NEAR(mid.red(), cardMid.red(), 40);
    EXPECT_EQ(img.pixel(160 + 46, 15 + 61), qRgb(0, 120, 0));
}

TEST(Render, LabelTextIsNeverRichText) {
    assets::EmbeddedResources res;
    SmallForm plain, markup;
    plain.text.Caption = "AB";
    markup.text.Caption = "<b>AB</b>";
    QRect area(110, 150, 170, 30);
    int plainWidth = InkWidth(RenderFormToImage(plain, res), area);
    int markupWidth = InkWidth(RenderFormToImage(markup, res), area);
    ASSERT_GT(plainWidth, 0);
    // The tags show as characters: far wider than the two letters alone.
    EXPECT_GT(markupWidth, plainWidth * 3);
}

TEST(Render, HiddenControlsAndTheirChildrenDoNotShow) {
    assets::EmbeddedResources res;
    SmallForm f;
    f.box.Visible = false;
    QImage img = RenderFormToImage(f, res).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(15 + 45, 15 + 60), qRgb(0, 0, 80));
}

// The change marks: an assignment of the same value marks nothing; a new value, an in-place change
// of a list and a change of the form's set of controls mark the control and its form.
TEST(ChangeMarks, SetByPropertySettersAndStructure) {
    SmallForm f;
    auto form = f.changeSerial();
    auto label = f.text.changeSerial();
    f.text.ForeColor = ui::kWhite;
    f.text.FontSize = 12;
    f.card.picture = ui::Picture::Gif(3);
    EXPECT_EQ(f.changeSerial(), form) << "the same values change nothing";
    EXPECT_EQ(f.text.changeSerial(), label);
    f.text.Caption = "变";
    EXPECT_GT(f.text.changeSerial(), label);
    EXPECT_EQ(f.changeSerial(), f.text.changeSerial());
    EXPECT_EQ(f.card.changeSerial() < f.text.changeSerial(), true);
    ui::ListBox list;
    f.add(list, "list");
    form = f.changeSerial();
    list.AddItem("一");
    EXPECT_GT(f.changeSerial(), form);
    form = f.changeSerial();
    f.card.ZOrder(0);
    EXPECT_GT(f.changeSerial(), form);
    f.remove(list);
}

// Records the paint events a widget receives.
struct PaintRecorder : QObject {
    std::vector<std::pair<QObject*, QRect>> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) paints.emplace_back(o, static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
};

// A sync with nothing changed paints nothing and leaves the widgets alone; a changed caption
// repaints that label's rectangle and nothing else.
TEST(Render, OnlyWhatChangedIsRepainted) {
    assets::EmbeddedResources res;
    PictureCache pictures(res);
    SmallForm f;
    ui::TextBox chat;
    f.add(chat, "chat");
    chat.Move(15 * 15, 0, 200 * 15, 9 * 15);  // clear of the label
    chat.Enabled = false;  // no focus, so no blinking text cursor
    f.text.Caption = "一";
    f.Visible = true;
    FormWindow view(f, pictures, [](const std::function<void()>& fn) { fn(); });
    view.sync();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    PaintRecorder rec;
    view.installEventFilter(&rec);
    for (QWidget* w : view.findChildren<QWidget*>()) w->installEventFilter(&rec);

    for (int i = 0; i < 3; ++i) {
        view.sync();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(rec.paints.empty()) << rec.paints.size() << " paints without a change";

    f.text.Caption = "二";
    view.sync();
    QCoreApplication::processEvents();
    const QRect label = ControlRect(f, f.text, pictures);
    ASSERT_FALSE(rec.paints.empty());
    for (const auto& [who, r] : rec.paints) {
        EXPECT_EQ(who, &view) << "only the window's canvas repaints";
        EXPECT_TRUE(label.contains(r)) << "painted " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

}  // namespace
}  // namespace zorvan::qt
