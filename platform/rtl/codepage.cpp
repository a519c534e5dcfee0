// Code pages by number (see codepage.h).
#include "platform/rtl/codepage.h"

#include <QList>
#include <QStringEncoder>

#include "platform/rtl/cp1252.h"
#include "platform/rtl/oemcodepage.h"

namespace rtl {

namespace {

// The name under which the system's converters know a code page, or an
// empty array when none of the names it is known by is there.
QByteArray SystemName(int code_page) {
  QList<QByteArray> names;
  switch (code_page) {
    case 932:  // NOLINT(readability-magic-numbers): Japanese
      names = {"windows-932", "Shift_JIS"};
      break;
    case 936:  // NOLINT(readability-magic-numbers): simplified Chinese
      names = {"windows-936", "GBK"};
      break;
    case 949:  // NOLINT(readability-magic-numbers): Korean
      names = {"windows-949"};
      break;
    case 950:  // NOLINT(readability-magic-numbers): traditional Chinese
      names = {"windows-950", "Big5"};
      break;
    case 10000:  // NOLINT(readability-magic-numbers): Macintosh Roman
      names = {"macintosh"};
      break;
    case 65001:  // NOLINT(readability-magic-numbers): UTF-8
      names = {"UTF-8"};
      break;
    default:
      names = {"windows-" + QByteArray::number(code_page), "IBM" + QByteArray::number(code_page),
               "cp" + QByteArray::number(code_page)};
      break;
  }
  for (const QByteArray &name : names)
    if (QStringDecoder(name.constData()).isValid()) return name;
  return QByteArray();
}

}  // namespace

CodePageText::CodePageText(int code_page) : code_page_(code_page) {
  if (code_page == 0 || code_page == kAnsiCodePage) {
    kind_ = Kind::Cp1252;
  } else if (code_page == kOemCodePage) {
    kind_ = Kind::Oem;
  } else if (code_page > 0) {
    name_ = SystemName(code_page);
    if (!name_.isEmpty()) kind_ = Kind::System;
  }
}

QString CodePageText::Decode(const QByteArray &bytes) const {
  switch (kind_) {
    case Kind::Cp1252:
      return FromCp1252(bytes);
    case Kind::Oem:
      return FromOem(bytes);
    case Kind::System: {
      QStringDecoder decoder(name_.constData(), QStringDecoder::Flag::Stateless);
      return decoder.decode(bytes);
    }
    case Kind::None:
      break;
  }
  return QString();
}

bool CodePageText::Holds(const QString &text) const {
  switch (kind_) {
    case Kind::Cp1252:
      return IsCp1252(text);
    case Kind::Oem:
      return ToOem(text).count('?') == text.count(QLatin1Char('?'));
    case Kind::System: {
      QString known = text;
      known.remove(QChar::ReplacementCharacter);
      QStringEncoder encoder(name_.constData(), QStringEncoder::Flag::Stateless);
      (void)encoder.encode(known);
      return !encoder.hasError();
    }
    case Kind::None:
      break;
  }
  return false;
}

}  // namespace rtl
