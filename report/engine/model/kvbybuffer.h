// Stores reached by a text's own buffer rather than by its characters.
//
// The engine hands the very same strings to its stores on every row: a
// memo's bracketed texts, an expression's names and arguments, the
// arguments of the aggregates. Hashing and comparing a pointer costs far
// less than hashing and comparing the characters, so such a store is put
// in front of the one kept by text (or of reading the text again). Each
// entry keeps a copy of its text:
// the buffer is then shared, so it can be neither changed in place nor
// freed while the entry lasts, and a buffer met again holds the same
// characters. Texts without a buffer of their own (literals, raw data,
// the empty text) are never kept here and are looked up by text.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace report {

// A fixed number of places, each chosen by the buffer's address: a text
// finds its value in one step or not at all, and a text put where another
// was drives that one out (it is then found by text again).
template <typename T>
class TkvByBuffer {
 public:
  TkvByBuffer() : places_(kPlaces) {}

  // The value kept for the buffer of `text`, or nullptr.
  T *Find(const QString &text) {
    if (!Keepable(text)) return nullptr;
    Place &place = places_[PlaceOf(text)];
    if (!place.used || place.text.constData() != text.constData() || place.text.size() != text.size()) return nullptr;
    return &place.value;
  }

  // Keeps `value` for the buffer of `text`.
  void Put(const QString &text, T value) {
    if (!Keepable(text)) return;
    Place &place = places_[PlaceOf(text)];
    place.text = text;
    place.value = std::move(value);
    place.used = true;
  }

  void Clear() {
    for (Place &place : places_) place = Place();
  }

 private:
  static constexpr int kPlaceBits = 10;
  static constexpr std::size_t kPlaces = std::size_t(1) << kPlaceBits;
  static constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ULL;  // 2^64 divided by the golden ratio
  static constexpr int kHashBits = 64;                             // the top kPlaceBits of the product choose

  static bool Keepable(const QString &text) { return text.data_ptr().isMutable(); }
  static std::size_t PlaceOf(const QString &text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text.constData());
    return std::size_t(((std::uint64_t(address) ^ std::uint64_t(text.size())) * kSpread) >> (kHashBits - kPlaceBits));
  }

  struct Place {
    QString text;  // holds the buffer
    T value{};
    bool used = false;
  };
  std::vector<Place> places_;
};

}  // namespace report
