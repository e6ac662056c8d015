#include "platform/desktop/fonts.h"

#include <QFont>
#include <QFontDatabase>

namespace fonts {

namespace {

// Stand-ins by kind: CJK-capable sans families for the Chinese UI fonts,
// metric-compatible Latin sans families for the Latin ones. Noto Sans CJK
// also carries Latin and Cyrillic, so it closes every list.
const char *const kCjkSans[] = {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei", "Droid Sans Fallback",
                                "DejaVu Sans"};
// Each list is tried in its own order: its first installed entry becomes the first substitute, and
// so the family drawingFamily returns.
const char *const kLatinSans[] = {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans", "Noto Sans CJK SC"};

bool isCjkFamily(const QString &family)
{
    // Matched without regard to case, so "microsoft yahei" also counts as CJK; any name not listed
    // here, Arial or Segoe UI for example, gets the Latin list.
    static const QStringList cjk = {
        QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"),
        QStringLiteral("宋体"),     QStringLiteral("SimSun"),          QStringLiteral("黑体"),
        QStringLiteral("SimHei"),   QStringLiteral("新宋体"),          QStringLiteral("NSimSun")};
    return cjk.contains(family, Qt::CaseInsensitive);
}

} // namespace

QStringList designFamilies()
{
    return {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"),
            QStringLiteral("宋体"),     QStringLiteral("SimSun"),          QStringLiteral("黑体"),
            QStringLiteral("SimHei"),   QStringLiteral("新宋体"),          QStringLiteral("NSimSun"),
            QStringLiteral("Arial"),    QStringLiteral("Segoe UI"),        QStringLiteral("Tahoma"),
            QStringLiteral("Verdana"),  QStringLiteral("MS Shell Dlg 2")};
}

QStringList substitutesFor(const QString &family, const QStringList &installed)
{
    if (installed.contains(family, Qt::CaseInsensitive))
        return {};
    QStringList out;
    const auto add = [&](const char *const *list, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const QString candidate = QString::fromLatin1(list[i]);
            // The name is kept as the list spells it, not as the installed list spells it, and the
            // out check keeps it from being added twice.
            if (installed.contains(candidate, Qt::CaseInsensitive) && !out.contains(candidate))
                out << candidate;
        }
    };
    if (isCjkFamily(family))
        add(kCjkSans, sizeof kCjkSans / sizeof *kCjkSans);
    else
        add(kLatinSans, sizeof kLatinSans / sizeof *kLatinSans);
    return out;
}

void installSubstitutions()
{
    // Needs the application object; the family list is read once and shared by all design
    // families.
    const QStringList installed = QFontDatabase().families();
    for (const QString &family : designFamilies()) {
        const QStringList subs = substitutesFor(family, installed);
        if (!subs.isEmpty())
            QFont::insertSubstitutions(family, subs);
    }
}

QString drawingFamily(const QString &family)
{
    // Empty when installSubstitutions registered nothing for the family, for example because it is
    // installed here, so the family is drawn under its own name.
    const QStringList subs = QFont::substitutes(family);
    return subs.isEmpty() ? family : subs.first();
}

} // namespace fonts
