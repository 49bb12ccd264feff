#include "textsizefit.h"

#include "captionfit.h"
#include "tabpanel.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QScreen>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The range the size is chosen from, in pixels.
constexpr int kLargestPixels = 16;
constexpr int kSmallestPixels = 9;

} // namespace

TextSizeFit::TextSizeFit(TabPanel *panel, Memo memo)
    : m_panel(panel)
    , m_memo(std::move(memo))
{
}

void TextSizeFit::Fit()
{
    if (m_memo.recall || m_memo.remember)
        m_key = key();
    if (m_memo.recall) {
        if (const std::optional<int> known = m_memo.recall(m_key);
            known && *known >= kSmallestPixels && *known <= kLargestPixels) {
            set(*known);
            m_recalled = known;
            return;
        }
    }
    const int pixels = fitted();
    set(pixels);
    if (m_memo.remember)
        m_memo.remember(m_key, pixels);
}

void TextSizeFit::Check()
{
    if (!m_recalled)
        return;
    const int recalled = *m_recalled;
    m_recalled.reset();
    const int pixels = fitted();
    if (pixels == recalled)
        return;
    set(pixels);
    if (m_memo.remember)
        m_memo.remember(m_key, pixels);
}

// Each control's caption, room and font (with the faces standing in for
// its family), the style, the screen's resolution
// and scale, and the fonts installed.
QString TextSizeFit::key() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&hash](const QString &part) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    };
    for (QWidget *control : m_panel->PlacedControls()) {
        QString caption;
        if (auto *popup = qobject_cast<QComboBox *>(control)) { // every item, without measuring them
            for (int i = 0; i < popup->count(); ++i)
                caption += popup->itemText(i) + QLatin1Char('\n');
        } else {
            caption = CaptionOf(control);
        }
        add(control->objectName());
        add(caption);
        add(QString::number(CaptionRect(control).width()) + QLatin1Char('x') + QString::number(control->height()));
        add(control->font().toString() + QLatin1Char(';') + control->font().families().join(QLatin1Char(',')) + QLatin1Char(';')
            + QFont::substitutes(control->font().family()).join(QLatin1Char(',')));
    }
    const QStyle *drawn = m_panel->style(); // a proxy's name is its base style's
    while (auto *proxy = qobject_cast<const QProxyStyle *>(drawn))
        drawn = proxy->baseStyle();
    add(drawn->name());
    if (const QScreen *screen = m_panel->screen())
        add(QString::number(screen->logicalDotsPerInchY()) + QLatin1Char('@') + QString::number(screen->devicePixelRatio()));
    add(QFontDatabase::families().join(QLatin1Char('\n')));
    return QString::fromLatin1(hash.result().toHex());
}

int TextSizeFit::fitted() const
{
    QList<QWidget *> controls = m_panel->PlacedControls();
    auto fitsAt = [&](int pixels) {
        for (QWidget *control : controls) {
            QFont font = control->font();
            font.setPixelSize(pixels);
            if (!CaptionFits(control, font))
                return false;
        }
        return true;
    };
    // Widths grow about in step with the size: a guess from the size the
    // controls have now (whose fonts are loaded already), then a check of it
    // and of the size above, saves loading fonts at every size between. The
    // checks take the tightest captions first, so that a size too large is
    // found out after measuring a caption or two at it.
    int pixels = kLargestPixels;
    if (!controls.isEmpty()) {
        const int current = QFontInfo(controls.first()->font()).pixelSize();
        double scale = double(kLargestPixels) / std::max(1, current);
        std::vector<std::pair<double, QWidget *>> room; // how far each caption could grow
        for (QWidget *control : controls) {
            const QFontMetricsF metrics(control->font());
            const double width = metrics.horizontalAdvance(CaptionOf(control));
            double grow = control->height() / metrics.height();
            if (width > 0)
                grow = std::min(grow, CaptionRect(control).width() / width);
            room.emplace_back(grow, control);
            scale = std::min(scale, grow);
        }
        std::stable_sort(room.begin(), room.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        controls.clear();
        for (const auto &entry : room)
            controls.append(entry.second);
        pixels = std::clamp(int(current * scale), kSmallestPixels, kLargestPixels);
        while (pixels < kLargestPixels && fitsAt(pixels + 1))
            ++pixels;
    }
    while (pixels > kSmallestPixels && !fitsAt(pixels))
        --pixels;
    return pixels;
}

void TextSizeFit::set(int pixels)
{
    for (QWidget *control : m_panel->PlacedControls() + QList<QWidget *>{m_panel}) {
        QFont font = control->font();
        font.setPixelSize(pixels);
        control->setFont(font);
    }
}
