// The designer's font box (see kvfontbox.h).
#include "report/designer/kvfontbox.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <algorithm>

namespace report {

QString KvFontFamilyName(const QString &name) {
  // Only a bracketed part at the end, with the spaces around it, is removed; "C059 [UKWN]" gives
  // "C059", and a bracket in the middle stays. The expression is static, so it is built once.
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
  return QString(name).remove(foundry).trimmed();
}

QStringList KvFontFamilies() {
  QStringList out;
  for (const QString &family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    const QString name = KvFontFamilyName(family);
    // Duplicates are found ignoring case, and the first spelling seen is kept, so one family
    // offered by several foundries gets a single entry; empty names are dropped.
    if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive)) out << name;
  }
  out.sort(Qt::CaseInsensitive);
  return out;
}

QString KvDefaultMemoFont(const QStringList &families) {
  // The answer is the family as the list spells it, so it matches one of the box's entries
  // exactly.
  auto listed = [&families](const QString &name) {
    for (const QString &family : families)
      if (family.compare(name, Qt::CaseInsensitive) == 0) return family;
    return QString();
  };
  const QStringList wanted{QStringLiteral("Arial"), QStringLiteral("Arial Cyr")};
  for (const QString &name : wanted)
    if (const QString family = listed(name); !family.isEmpty()) return family;
  // Second pass: the family the system actually draws for each wanted name, its foundry removed,
  // is looked up in the list.
  for (const QString &name : wanted)
    if (const QString family = listed(KvFontFamilyName(QFontInfo(QFont(name)).family())); !family.isEmpty())
      return family;
  // An empty list gives an empty name.
  return families.isEmpty() ? QString() : families.front();
}

bool KvScalableFont(const QString &family) {
  return QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family);
}

QIcon KvScalableFontIcon() {
  // NOLINTBEGIN(readability-magic-numbers)
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(128, 128, 128));
  p.drawText(QRect(0, 0, 11, 13), Qt::AlignCenter, QStringLiteral("T"));
  p.setPen(QColor(0, 0, 0));
  p.drawText(QRect(5, 3, 11, 13), Qt::AlignCenter, QStringLiteral("T"));
  // NOLINTEND(readability-magic-numbers)
  return QIcon(picture);
}

namespace {

void MarkScalable(vcl::TComboBox *box) {
  auto *combo = qobject_cast<QComboBox *>(box->Handle());
  // When the box's handle is not a QComboBox, no marks are set.
  if (combo == nullptr) return;
  // The mark is drawn once, on first use, and shared by every box.
  static const QIcon mark = KvScalableFontIcon();
  // The loop stops at the shorter of the two lists, so an index is never past either of them.
  for (int i = 0; i < combo->count() && i < box->Items()->Count(); ++i)
    combo->setItemIcon(i, KvScalableFont(box->Items()->Strings(i)) ? mark : QIcon());
}

}  // namespace

void KvFillFontBox(vcl::TComboBox *box, const QStringList &families) {
  box->Items()->Clear();
  for (const QString &f : families) box->Items()->Add(f);
  MarkScalable(box);
}

void KvShowFontInBox(vcl::TComboBox *box, const QString &family) {
  const QString name = KvFontFamilyName(family);
  int index = -1;
  for (int i = 0; i < box->Items()->Count(); ++i)
    if (box->Items()->Strings(i).compare(name, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  if (index < 0 && !name.isEmpty()) {
    // The first entry stands for "no font chosen" when several objects are
    // selected: the name goes after it.
    index = std::min(1, box->Items()->Count());
    while (index < box->Items()->Count() && box->Items()->Strings(index).compare(name, Qt::CaseInsensitive) < 0)
      ++index;
    box->Items()->Insert(index, name);
    // Marked again, since the inserted entry has no icon yet.
    MarkScalable(box);
  }
  // With an empty name that is not listed, index stays -1 and nothing is selected.
  box->SetItemIndex(index);
}

}  // namespace report
