#pragma once

#include "password/passwordlength.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace benri {

// The character pools. The order inside each pool, and the order in which the
// pools are joined, decide which character a drawn number selects.
inline constexpr char NUMBRE[] = "2345689";
inline constexpr char NUMBRE_M[] = "710";
inline constexpr char LOWER[] = "adefghmnrty";
inline constexpr char LOWER_M[] = "bcilkjvwxozpqs";
inline constexpr char UPPER[] = "ABCDEFGHJLMNQRTY";
inline constexpr char UPPER_M[] = "IVWXOZPKS";
// "@" stands twice, so it is drawn twice as often as any other symbol.
inline constexpr char KIGOU[] = "()=-_:;@{}[]|@!#$%&.,";

struct PasswordOptions
{
    bool upper = true;
    bool lower = true;
    bool numbre = true;
    bool kigou = false;
    bool except = false; // leave out the confusable pools
};

// Source of uniformly distributed integers.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // An integer from the closed range [low, high], every value equally likely.
    virtual quint32 Draw(quint32 low, quint32 high) = 0;
};

// Draws from the operating system's cryptographic generator.
class SystemRandom final : public RandomSource
{
public:
    quint32 Draw(quint32 low, quint32 high) override;
};

// Maps raw 32-bit words from `next` onto [low, high] without bias, by
// rejecting the words of the last, incomplete cycle.
quint32 UniformInRange(const std::function<quint32()> &next, quint32 low, quint32 high);

QString BuildPasswordPool(const PasswordOptions &options);

// `length` characters drawn independently from the pool, one draw each.
// An empty pool gives the empty text and draws nothing.
QString GeneratePassword(const PasswordOptions &options, qint64 length, RandomSource &r);

QString LengthLabelText(qint64 value);

} // namespace benri
