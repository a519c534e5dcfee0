// The component library's cursor identifiers as Qt cursors; the custom
// ones the program registers come from the screen's list.
#include <QCursor>

#include "platform/vcl/forms.h"

namespace vcl {

// Maps a component-library cursor identifier to a Qt cursor. Each standard identifier gets a fixed
// Qt shape, and some pairs share one: crHourGlass and crSQLWait both give the wait cursor,
// crNoDrop and crNo the forbidden cursor, and crDefault and crArrow the arrow. Any other value is
// taken as a custom cursor and read from Screen->Cursors. When no Screen object exists, the plain
// arrow is returned, so the caller still gets a usable cursor.
QCursor CursorToQCursor(TCursor cursor) {
  switch (cursor) {
    case crNone:
      return QCursor(Qt::BlankCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
      return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
      return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
      return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
      return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
      return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
      return QCursor(Qt::WaitCursor);
    case crDrag:
      return QCursor(Qt::DragMoveCursor);
    case crNoDrop:
    case crNo:
      return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
      return QCursor(Qt::SplitHCursor);
    case crVSplit:
      return QCursor(Qt::SplitVCursor);
    case crMultiDrag:
      return QCursor(Qt::DragCopyCursor);
    case crAppStart:
      return QCursor(Qt::BusyCursor);
    case crHelp:
      return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    case crDefault:
    case crArrow:
      return QCursor(Qt::ArrowCursor);
    default:
      if (Screen != nullptr) return Screen->Cursors(cursor);
      return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace vcl
