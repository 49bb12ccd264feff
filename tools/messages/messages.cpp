#include "messages/messages.h"

#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <libintl.h>

namespace benri {

// The Japanese catalogue, as msgfmt made it from po/ja.po at build time.
extern const unsigned char kJapaneseCatalogue[];
extern const std::size_t kJapaneseCatalogueSize;

namespace {

// A catalogue in the GNU MO format: a header, then two tables of (length,
// offset) pairs, the originals sorted by their bytes and their translations
// in the same order, each string ended by a NUL. Looked up by binary
// search; an entry that does not lie within the data counts as absent.
class Catalogue
{
public:
    Catalogue(const unsigned char *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
        if (size < 28)
            return;
        const std::uint32_t magic = word(0);
        m_swapped = magic == 0xde120495;
        if (magic != 0x950412de && !m_swapped)
            return;
        m_count = word(8);
        m_originals = word(12);
        m_translations = word(16);
        if (m_originals > size || m_translations > size || m_count > (size - m_originals) / 8
            || m_count > (size - m_translations) / 8)
            m_count = 0;
    }

    const char *find(const char *english) const
    {
        std::uint32_t low = 0;
        std::uint32_t high = m_count;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const char *original = string(m_originals, middle);
            if (!original)
                return nullptr;
            const int order = std::strcmp(english, original);
            if (order == 0) {
                const char *translation = string(m_translations, middle);
                return translation && *translation ? translation : nullptr;
            }
            if (order < 0)
                high = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    }

private:
    std::uint32_t word(std::size_t at) const
    {
        std::uint32_t value;
        std::memcpy(&value, m_data + at, 4);
        return m_swapped ? __builtin_bswap32(value) : value;
    }

    // The string of entry `index` of the table at `table`, or null.
    const char *string(std::uint32_t table, std::uint32_t index) const
    {
        const std::uint32_t length = word(table + std::size_t(index) * 8);
        const std::uint32_t offset = word(table + std::size_t(index) * 8 + 4);
        if (offset >= m_size || length >= m_size - offset || m_data[offset + length] != 0)
            return nullptr;
        return reinterpret_cast<const char *>(m_data + offset);
    }

    const unsigned char *m_data;
    std::size_t m_size;
    bool m_swapped = false;
    std::uint32_t m_count = 0;
    std::uint32_t m_originals = 0;
    std::uint32_t m_translations = 0;
};

std::atomic<bool> g_userLanguage{false};

} // namespace

const char *Tr(const char *english)
{
    if (g_userLanguage.load(std::memory_order_relaxed))
        return dgettext(BENRI_MESSAGE_DOMAIN, english);
    static const Catalogue japanese(kJapaneseCatalogue, kJapaneseCatalogueSize);
    const char *found = japanese.find(english);
    return found ? found : english;
}

std::string Tr(const char *english, std::initializer_list<std::string_view> values)
{
    return Fill(Tr(english), std::span<const std::string_view>(values.begin(), values.size()));
}

std::string Fill(const char *format, std::span<const std::string_view> values)
{
    std::string out;
    std::size_t next = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // %s or %N$s; anything else is text as it stands.
        const char *mark = p + 1;
        std::size_t index = next;
        const bool numbered = *mark >= '1' && *mark <= '9';
        if (numbered) {
            std::size_t number = 0;
            while (*mark >= '0' && *mark <= '9' && number < 100)
                number = number * 10 + std::size_t(*mark++ - '0');
            index = number - 1;
            if (*mark++ != '$') {
                out += '%';
                continue;
            }
        }
        if (*mark != 's') {
            out += '%';
            continue;
        }
        if (!numbered)
            ++next;
        if (index < values.size())
            out += values[index];
        p = mark;
    }
    return out;
}

void SpeakUserLanguage(const char *catalogues)
{
    std::setlocale(LC_ALL, "");
    if (catalogues)
        bindtextdomain(BENRI_MESSAGE_DOMAIN, catalogues);
    g_userLanguage.store(true, std::memory_order_relaxed);
}

} // namespace benri
