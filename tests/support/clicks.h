// Clicks a GUI test makes as a person's mouse does: through the window
// system's path, so that Qt itself pairs two quick clicks into a double
// click (QTest's widget overloads send events straight to the widget and
// never pair them).
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace test_support {

// Two left clicks in quick succession at `pos` of `widget` (shown): two
// presses and releases, of which Qt makes the second press a double click.
inline void ClickPair(QWidget *widget, QPoint pos) {
  QWidget *top = widget->window();
  QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
}

}  // namespace test_support
