#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// Whether a control looks disabled when it is: rendered enabled and disabled (QWidget::grab), the
// two pictures are compared pixel by pixel. A colour set for every palette group makes them
// identical, and the user cannot tell that a command will do nothing.
namespace uitest {

inline int chromaOf(const QColor& c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

struct Ink {
    int pixels = 0;   // pixels that differ clearly from the background
    QColor darkest;   // the darkest of them: the caption's own colour
    int chroma = 0;   // the most colourful of them (0: every one is a grey)
};

// The ink of a caption or picture: every pixel that differs clearly from the background, taken
// at the top-left corner (a flat button and a label draw nothing there).
inline Ink inkOf(const QImage& image)
{
    Ink ink;
    const QColor background = image.pixelColor(0, 0);
    int darkest = 256;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                + std::abs(c.blue() - background.blue());
            if (distance < 48)
                continue;
            ++ink.pixels;
            ink.chroma = std::max(ink.chroma, chromaOf(c));
            if (c.lightness() < darkest) {
                darkest = c.lightness();
                ink.darkest = c;
            }
        }
    return ink;
}

inline QImage rendered(QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
    return control->grab().toImage();
}

// The control rendered enabled, then disabled, then given back its state. Disabled it must
// differ, still show its caption or picture, and show it greyed: no colour left in it (a navy
// caption, a coloured picture), and a black caption turned clearly lighter.
inline testing::AssertionResult looksDisabledWhenDisabled(QWidget* control)
{
    const bool was = control->isEnabled();
    const QImage enabled = rendered(control, true);
    const QImage disabled = rendered(control, false);
    control->setEnabled(was);
    const std::string name = control->objectName().toStdString();
    if (enabled == disabled)
        return testing::AssertionFailure() << name << " is pixel-identical enabled and disabled";
    const Ink on = inkOf(enabled);
    const Ink off = inkOf(disabled);
    if (off.pixels == 0)
        return testing::AssertionFailure() << name << " shows nothing when disabled";
    if (off.chroma > 24)
        return testing::AssertionFailure() << name << " keeps a colour when disabled (darkest "
                                           << off.darkest.name().toStdString() << ")";
    if (on.chroma <= 24 && off.darkest.lightness() < on.darkest.lightness() + 60)
        return testing::AssertionFailure() << name << ": disabled " << off.darkest.name().toStdString()
                                           << " is not greyed from " << on.darkest.name().toStdString();
    return testing::AssertionSuccess();
}

} // namespace uitest
