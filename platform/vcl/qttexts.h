// Qt's own dialogs in the user's language where Qt's Italian translation
// leaves words in English (the print dialog's options page: "Pages",
// "Double Sided Printing", "Long side binding", "Off").
#pragma once

class QWidget;

namespace vcl {

// Puts the Italian text in place of every English one known to come
// untranslated, on `root` and its children: buttons, labels, group titles,
// tabs and list items. Texts already Italian, and unknown ones, are left.
void ItalianizeQtTexts(QWidget *root);

}  // namespace vcl
