// Texts of other programs' files in the code page each file declares: the
// Windows and DOS code pages by number (1253, 737, 932...). Windows-1252
// and the OEM set keep the program's own codecs (cp1252.h,
// oemcodepage.h); the others come from the system's converters.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace rtl {

class CodePageText {
 public:
  // `code_page` 0 is the program's own Windows-1252.
  explicit CodePageText(int code_page);
  int CodePage() const { return code_page_; }
  // False when the system has no converter for the code page.
  bool Valid() const { return kind_ != Kind::None; }
  // Bytes to text; a byte sequence the code page does not define becomes
  // U+FFFD.
  QString Decode(const QByteArray &bytes) const;
  // Whether `text` holds only characters the code page gives (U+FFFD, which
  // stands for bytes it does not define, among them).
  bool Holds(const QString &text) const;

 private:
  enum class Kind { Cp1252, Oem, System, None };
  int code_page_ = 0;
  Kind kind_ = Kind::None;
  QByteArray name_;
};

}  // namespace rtl
