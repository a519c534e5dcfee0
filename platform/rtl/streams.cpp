// Streams. Integers and floats are written byte by byte in little-endian
// order, so the files are the same on any host.
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "platform/rtl/cp1252.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/sysutils.h"

namespace rtl {
namespace {

// The platform's memory streams were limited to 32-bit sizes; keeping the
// limit turns a wild position into an error instead of a huge allocation.
constexpr qint64 kMaxMemoryStream = 0x7FFFFFFF;

// Message for every short read, raised by ReadBuffer, CopyFrom and ReadBytes; the primitive
// readers reach it through ReadBuffer.
const QString kReadError = QStringLiteral("Errore di lettura: i dati finiscono prima del previsto");
// Message for every short write, raised by WriteBuffer and also by TFileStream::SetSize when
// truncation fails.
const QString kWriteError = QStringLiteral("Errore di scrittura: non è stato possibile scrivere tutti i dati");

// Builds the value from sizeof(T) bytes, lowest first, in a 64-bit accumulator and then narrows
// it. For example, bytes 34 12 give 0x1234, and FF FF read as int16 gives 0xFFFF, which narrows to
// -1.
template <typename T>
T LoadLE(const unsigned char *p) {
  std::uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(p[i]) << (8 * i);
  return static_cast<T>(v);
}

// The cast to 64 bits sign-extends negative values, but only the low sizeof(T) bytes are stored,
// so -1 as int16 becomes FF FF.
template <typename T>
void StoreLE(unsigned char *p, T value) {
  const auto v = static_cast<std::uint64_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// ReadBuffer raises EReadError when fewer than sizeof(T) bytes arrive, so LoadLE never sees a
// partly filled array.
template <typename T>
T ReadLE(TStream &s) {
  unsigned char b[sizeof(T)];
  s.ReadBuffer(b, sizeof(T));
  return LoadLE<T>(b);
}

template <typename T>
void WriteLE(TStream &s, T v) {
  unsigned char b[sizeof(T)];
  StoreLE<T>(b, v);
  s.WriteBuffer(b, sizeof(T));
}

}  // namespace

// ---- TStream ------------------------------------------------------------------

qint64 TStream::Position() const { return const_cast<TStream *>(this)->Seek(0, soCurrent); }

// This is the default for streams that do not override it. It learns the size by seeking to the
// end, then seeks back to the saved position.
qint64 TStream::Size() const {
  auto *self = const_cast<TStream *>(this);
  const qint64 pos = self->Seek(0, soCurrent);
  const qint64 size = self->Seek(0, soEnd);
  self->Seek(pos, soBeginning);
  return size;
}

// A stream whose size cannot be changed ignores the request.
void TStream::SetSize(qint64) {}

// Builds on Position and Size, so the virtual overrides of the concrete stream decide the answer.
// A position past the end gives 0 rather than a negative count.
qint64 TStream::Remaining() const {
  const qint64 pos = Position();
  if (pos < 0) return 0;  // nothing is read before the start
  const qint64 r = Size() - pos;
  return r > 0 ? r : 0;
}

void TStream::ReadBuffer(void *buffer, qint64 count) {
  // A count of 0 succeeds without calling Read. A negative count or any shortfall raises, so
  // callers either get every byte or an exception.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError(kReadError);
}

void TStream::WriteBuffer(const void *buffer, qint64 count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError(kWriteError);
}

// A null source copies nothing.
qint64 TStream::CopyFrom(TStream *source, qint64 count) {
  if (source == nullptr) return 0;
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  // Checked before copying so that a wrong count never writes half a block.
  if (count < 0 || count > source->Remaining()) throw EReadError(kReadError);
  // The buffer never exceeds 64 KiB. For example, copying 150000 bytes moves 65536, 65536, then
  // 18928.
  constexpr qint64 kChunk = 64 * 1024;
  // Sizing the buffer by the smaller of count and chunk keeps small copies from allocating a full
  // chunk.
  QByteArray buf(static_cast<qsizetype>(std::min(count, kChunk)), Qt::Uninitialized);
  qint64 left = count;
  while (left > 0) {
    const qint64 n = std::min(left, kChunk);
    source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.constData(), n);
    left -= n;
  }
  return count;
}

std::int8_t TStream::ReadInt8() { return ReadLE<std::int8_t>(*this); }
std::uint8_t TStream::ReadUInt8() { return ReadLE<std::uint8_t>(*this); }
std::int16_t TStream::ReadInt16() { return ReadLE<std::int16_t>(*this); }
std::uint16_t TStream::ReadUInt16() { return ReadLE<std::uint16_t>(*this); }
std::int32_t TStream::ReadInt32() { return ReadLE<std::int32_t>(*this); }
std::uint32_t TStream::ReadUInt32() { return ReadLE<std::uint32_t>(*this); }
std::int64_t TStream::ReadInt64() { return ReadLE<std::int64_t>(*this); }
std::uint64_t TStream::ReadUInt64() { return ReadLE<std::uint64_t>(*this); }

// The bits travel through memcpy into the float, so the IEEE pattern written by WriteSingle is
// restored exactly.
float TStream::ReadSingle() {
  const std::uint32_t bits = ReadUInt32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double TStream::ReadDouble() {
  const std::uint64_t bits = ReadUInt64();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool TStream::ReadBool() { return ReadUInt8() != 0; }

// A length byte is at most 255, so it always fits the fixed buffer. A short read raises before
// FromCp1252 runs.
QString TStream::ReadShortString() {
  const int len = ReadUInt8();
  char buf[255];
  ReadBuffer(buf, len);
  return FromCp1252(buf, len);
}

// Compares the count with Remaining before allocating, so a damaged length cannot trigger a huge
// allocation.
QByteArray TStream::ReadBytes(qint64 count) {
  if (count < 0 || count > Remaining()) throw EReadError(kReadError);
  QByteArray out(static_cast<qsizetype>(count), Qt::Uninitialized);
  ReadBuffer(out.data(), count);
  return out;
}

// A negative or oversized length read from damaged data is rejected by ReadBytes with EReadError.
QString TStream::ReadCountedString() {
  const std::int32_t len = ReadInt32();
  return FromCp1252(ReadBytes(len));
}

void TStream::WriteInt8(std::int8_t v) { WriteLE(*this, v); }
void TStream::WriteUInt8(std::uint8_t v) { WriteLE(*this, v); }
void TStream::WriteInt16(std::int16_t v) { WriteLE(*this, v); }
void TStream::WriteUInt16(std::uint16_t v) { WriteLE(*this, v); }
void TStream::WriteInt32(std::int32_t v) { WriteLE(*this, v); }
void TStream::WriteUInt32(std::uint32_t v) { WriteLE(*this, v); }
void TStream::WriteInt64(std::int64_t v) { WriteLE(*this, v); }
void TStream::WriteUInt64(std::uint64_t v) { WriteLE(*this, v); }

void TStream::WriteSingle(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  WriteUInt32(bits);
}

void TStream::WriteDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  WriteUInt64(bits);
}

void TStream::WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }

// Truncation counts encoded bytes, so the length byte always matches what follows it.
void TStream::WriteShortString(const QString &s) {
  QByteArray bytes = ToCp1252(s);
  if (bytes.size() > 255) bytes.truncate(255);
  WriteUInt8(static_cast<std::uint8_t>(bytes.size()));
  WriteBuffer(bytes.constData(), bytes.size());
}

// The length is written as a signed 32-bit value ahead of the bytes, which is the layout
// ReadCountedString expects.
void TStream::WriteCountedString(const QString &s) {
  const QByteArray bytes = ToCp1252(s);
  WriteInt32(static_cast<std::int32_t>(bytes.size()));
  WriteBuffer(bytes.constData(), bytes.size());
}

void TStream::WriteBytes(const QByteArray &bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

// ---- TMemoryStream --------------------------------------------------------------

void TMemoryStream::Grow(qint64 size) {
  // Sizes above 2 GB - 1 are refused before any allocation is attempted.
  if (size > kMaxMemoryStream) throw EOutOfMemory(QStringLiteral("Out of memory"));
  try {
    // resize pads new bytes with zeros and drops bytes past the new size, so SetSize can also
    // shrink the stream.
    data_.resize(static_cast<qsizetype>(size), '\0');
  } catch (const std::bad_alloc &) {
    // Allocation failure surfaces as the library's EOutOfMemory instead of std::bad_alloc.
    throw EOutOfMemory(QStringLiteral("Out of memory"));
  }
}

qint64 TMemoryStream::Read(void *buffer, qint64 count) {
  // A position before the start or at or past the end reads nothing. The caller's ReadBuffer turns
  // that into EReadError.
  if (count <= 0 || position_ < 0 || position_ >= data_.size()) return 0;
  // For example, with 10 bytes, position 8 and a count of 5, only 2 bytes are copied.
  const qint64 n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.constData() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

qint64 TMemoryStream::Write(const void *buffer, qint64 count) {
  if (count <= 0 || position_ < 0) return 0;
  // A write far past the end would first zero-fill the gap; a position
  // read from damaged data must not make that gigabytes.
  if (count > kMaxMemoryStream - position_) return 0;
  // The earlier subtraction check guarantees that position_ + count neither overflows nor exceeds
  // the size limit.
  const qint64 end = position_ + count;
  // Grows only when the write reaches past the current end. Any gap between the old end and
  // position_ is zero-filled.
  if (end > data_.size()) Grow(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin) {
  // Offsets read from damaged data can be anything: the position saturates
  // at the ends of the 64-bit range instead of wrapping round to a valid one.
  const qint64 base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : data_.size();
  // For example, a position of 10 with an offset of INT64_MAX overflows, and the position pins at
  // INT64_MAX.
  if (__builtin_add_overflow(base, offset, &position_))
    position_ = offset > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return position_;
}

void TMemoryStream::SetSize(qint64 size) {
  // A negative size empties the stream.
  if (size < 0) size = 0;
  Grow(size);
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::SetBytes(const QByteArray &bytes) {
  // position_ goes back to 0 so the new content can be read from its start.
  data_ = bytes;
  position_ = 0;
}

// A null stream leaves the content as it was.
void TMemoryStream::LoadFromStream(TStream *stream) {
  if (stream == nullptr) return;
  stream->SetPosition(0);
  const qint64 size = stream->Size();
  // Sizes the buffer first so that ReadBuffer fills it in place, and raises if the source yields
  // less than its reported size.
  SetSize(size);
  if (size > 0) stream->ReadBuffer(data_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream *stream) const {
  // Writes all of the content whatever the current position is, and writes nothing when empty.
  if (stream != nullptr && !data_.isEmpty()) stream->WriteBuffer(data_.constData(), data_.size());
}

void TMemoryStream::LoadFromFile(const QString &file_name) {
  // The TFileStream closes its descriptor when it leaves scope, including when LoadFromStream
  // throws.
  TFileStream f(file_name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TMemoryStream::SaveToFile(const QString &file_name) const {
  // fmCreate truncates an existing file before the content is written.
  TFileStream f(file_name, fmCreate);
  SaveToStream(&f);
}

// ---- TFileStream ------------------------------------------------------------------

namespace {

// Why a file could not be opened or created, in the user's words: what
// stands under the name when it is no regular file ("è un dispositivo"),
// else the kind of the system's refusal and what to do about it.
QString OpenFailureText(const QString &what_failed, const QString &file_name, int os_error, bool reading) {
  // A non-empty kind means the name exists but is not a regular file, or is a dangling link.
  // Either way, the message names it instead of the OS error.
  const QString kind = NotRegularFileOrBrokenLink(file_name);
  if (!kind.isEmpty()) return QStringLiteral("%1: è %2, non un file.").arg(what_failed, kind);
  // Create and write failures go through the generic OS message. Only reads get a cause plus
  // advice.
  if (!reading) return OsFailureText(what_failed, os_error);
  const QString advice = FailureAdvice(FailureKindOfErrno(os_error));
  QString text = QStringLiteral("%1: %2.").arg(what_failed, ReadFailureCause(os_error));
  // For permission errors, the advice is left off and only the cause is shown.
  if (!advice.isEmpty() && !IsPermissionDenied(os_error)) text += u' ' + advice;
  return text;
}

}  // namespace

TFileStream::TFileStream(const QString &file_name, unsigned mode) : file_name_(file_name) {
  // fmCreate occupies every bit of 0xFF00, so this test needs the whole pattern. A share mode on
  // its own never matches.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = OpenRegularFile(file_name, O_RDWR | O_CREAT | O_TRUNC);
    if (fd_ < 0) {
      // errno is saved at once, because building the message calls functions that may change it.
      const int os_error = errno;
      throw EFCreateError(OpenFailureText(QStringLiteral("Impossibile creare il file «%1»").arg(file_name), file_name,
                                          os_error, false));
    }
    return;
  }
  int flags = O_RDONLY;
  // Only the two low bits choose the access mode. The share bits above them are ignored.
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = OpenRegularFile(file_name, flags);
  if (fd_ < 0) {
    const int os_error = errno;
    // Only a read-only opening gets the read-specific failure text.
    throw EFOpenError(OpenFailureText(QStringLiteral("Impossibile aprire il file «%1»").arg(file_name), file_name,
                                      os_error, flags == O_RDONLY));
  }
}

TFileStream::~TFileStream() {
  // The descriptor is -1 only if opening failed. In that case the constructor threw, so this runs
  // only for a stream that opened.
  if (fd_ >= 0) ::close(fd_);
}

qint64 TFileStream::Read(void *buffer, qint64 count) {
  if (count <= 0) return 0;
  auto *p = static_cast<char *>(buffer);
  qint64 done = 0;
  while (done < count) {
    // Loops because read may return fewer bytes than asked. An interrupted call is retried, and
    // end of file or an error ends the loop with the partial count.
    const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

qint64 TFileStream::Write(const void *buffer, qint64 count) {
  if (count <= 0) return 0;
  const auto *p = static_cast<const char *>(buffer);
  qint64 done = 0;
  while (done < count) {
    // A short count is returned as it is, and WriteBuffer raises EWriteError on it.
    const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

qint64 TFileStream::Seek(qint64 offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // Any lseek failure is reported as -1.
  return r < 0 ? -1 : static_cast<qint64>(r);
}

qint64 TFileStream::Position() const {
  const off_t r = ::lseek(fd_, 0, SEEK_CUR);
  // An lseek failure reads as position 0 here, unlike Seek, which reports -1.
  return r < 0 ? 0 : static_cast<qint64>(r);
}

qint64 TFileStream::Size() const {
  struct stat st {};
  // The size comes from fstat, so the file position is not moved. A failed fstat gives 0.
  return ::fstat(fd_, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
}

void TFileStream::SetSize(qint64 size) {
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    throw EStreamError(kWriteError);
  }
  // After truncation, a position that now lies past the end is pulled back to the new end.
  if (Position() > size) Seek(size, soBeginning);
}

// ---- TStringStream --------------------------------------------------------------------

TStringStream::TStringStream(const QString &text) { SetBytes(ToCp1252(text)); }

QString TStringStream::DataString() const { return FromCp1252(Bytes()); }

QString TStringStream::ReadString(qint64 count) {
  // The count is clamped to what remains, so a negative count or one past the end reads nothing.
  // Read advances the position by n.
  const qint64 n = std::max<qint64>(0, std::min(count, Remaining()));
  QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
  Read(bytes.data(), n);
  return FromCp1252(bytes);
}

void TStringStream::WriteString(const QString &text) { WriteBytes(ToCp1252(text)); }

}  // namespace rtl
