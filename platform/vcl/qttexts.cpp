// Qt's untranslated texts in Italian; see qttexts.h.
#include "platform/vcl/qttexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabWidget>

namespace vcl {

namespace {

// By the English text as Qt shows it, accelerator marks included.
const QHash<QString, QString> &Missing() {
  // Built on the first call. A key must match a widget's whole text exactly, so "Pages" and
  // "&Pages" need separate entries.
  static const QHash<QString, QString> texts = {
      {QStringLiteral("Pages"), QStringLiteral("Pagine")},
      {QStringLiteral("&Pages"), QStringLiteral("&Pagine")},
      {QStringLiteral("Double Sided Printing"), QStringLiteral("Stampa fronte/retro")},
      {QStringLiteral("Long side binding"), QStringLiteral("Rilegatura sul lato lungo")},
      {QStringLiteral("Short side binding"), QStringLiteral("Rilegatura sul lato corto")},
      {QStringLiteral("Off"), QStringLiteral("No")},
      {QStringLiteral("Pages per sheet:"), QStringLiteral("Pagine per foglio:")},
      {QStringLiteral("Page order:"), QStringLiteral("Ordine delle pagine:")},
      {QStringLiteral("Job"), QStringLiteral("Lavoro")},
      {QStringLiteral("Advanced"), QStringLiteral("Avanzate")},
  };
  return texts;
}

// Calls the setter only for a known English text, so unknown and already translated texts are left
// as they are.
void Italian(const QString &text, const auto &set) {
  const auto it = Missing().constFind(text);
  if (it != Missing().constEnd()) set(it.value());
}

}  // namespace

void ItalianizeQtTexts(QWidget *root) {
  if (root == nullptr) return;
  // findChildren reaches every descendant, not only direct children; QAbstractButton covers push
  // buttons, check boxes and radio buttons alike.
  for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
    Italian(b->text(), [b](const QString &t) { b->setText(t); });
  for (QLabel *l : root->findChildren<QLabel *>()) Italian(l->text(), [l](const QString &t) { l->setText(t); });
  for (QGroupBox *g : root->findChildren<QGroupBox *>()) Italian(g->title(), [g](const QString &t) { g->setTitle(t); });
  for (QTabWidget *w : root->findChildren<QTabWidget *>()) {
    // Tab titles and combo box items are looked up and replaced one index at a time.
    for (int i = 0; i < w->count(); ++i) Italian(w->tabText(i), [w, i](const QString &t) { w->setTabText(i, t); });
  }
  for (QComboBox *c : root->findChildren<QComboBox *>()) {
    for (int i = 0; i < c->count(); ++i) Italian(c->itemText(i), [c, i](const QString &t) { c->setItemText(i, t); });
  }
}

}  // namespace vcl
