// The widest of many texts in one font: the largest width
// QFontMetrics::horizontalAdvance gives any of them, found without laying
// out every one. A grid sizing its columns to their widest text meets a
// hundred thousand texts per column; laying each one out costs more than
// reading it.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace dao {

// horizontalAdvance(text + suffix) of the widest of `texts` in `font`
// (0 when there are none). Texts of characters beyond the Latin ones are
// measured one by one; the others are first judged by the sum of their
// characters' advances, and only those that may be the widest are measured.
int WidestTextWidth(const QFont &font, const QStringList &texts, const QString &suffix);

}  // namespace dao
