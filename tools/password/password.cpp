/*
 * Makes passwords by drawing each character uniformly from a pool built from the options.
 * GeneratePassword builds the pool with BuildPasswordPool, then asks a RandomSource for one index
 * per character; SystemRandom answers through UniformInRange over the system generator's 32-bit
 * words.
 */
#include "password.h"

#include <QRandomGenerator>
#include <limits>

namespace benri {

quint32 UniformInRange(const std::function<quint32()> &next, quint32 low, quint32 high)
{
    Q_ASSERT(low <= high);
    const quint64 span = quint64(high) - low + 1; // 1 .. 2^32
    // The full 32-bit range takes every word as it comes.
    if (span == (quint64(1) << 32))
        return next();
    // The largest multiple of span that fits in 2^32; words at or above it
    // would favour the low values and are drawn again.
    const quint64 limit = (quint64(1) << 32) - ((quint64(1) << 32) % span);
    for (;;) {
        const quint64 word = next();
        if (word < limit)
            return low + quint32(word % span);
    }
}

quint32 SystemRandom::Draw(quint32 low, quint32 high)
{
    return UniformInRange([] { return QRandomGenerator::system()->generate(); }, low, high);
}

QString BuildPasswordPool(const PasswordOptions &o)
{
    QString pool;
    // Pools join in the order numbers, lower case, upper case, symbols; `except` drops each _M
    // pool, and symbols have none to drop. All options off gives the empty pool.
    if (o.numbre) {
        pool += QLatin1String(NUMBRE);
        if (!o.except)
            pool += QLatin1String(NUMBRE_M);
    }
    if (o.lower) {
        pool += QLatin1String(LOWER);
        if (!o.except)
            pool += QLatin1String(LOWER_M);
    }
    if (o.upper) {
        pool += QLatin1String(UPPER);
        if (!o.except)
            pool += QLatin1String(UPPER_M);
    }
    if (o.kigou)
        pool += QLatin1String(KIGOU);
    return pool;
}

QString GeneratePassword(const PasswordOptions &options, qint64 length, RandomSource &r)
{
    const QString pool = BuildPasswordPool(options);
    const auto n = quint32(pool.size());
    QString result;
    if (n == 0 || length <= 0)
        return result;
    result.reserve(qsizetype(length));
    for (qint64 i = 0; i < length; ++i) {
        // Draw gives 1 to n, hence k − 1 as the index into the pool.
        const quint32 k = r.Draw(1, n);
        result += pool.at(qsizetype(k - 1));
    }
    return result;
}

QString LengthLabelText(qint64 value)
{
    return QStringLiteral("文字列の長さ ") + QString::number(value) + QStringLiteral("文字");
}

} // namespace benri
