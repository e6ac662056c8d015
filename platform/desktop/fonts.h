#pragma once

#include <QString>
#include <QStringList>

// The forms ask for the font families of the platform they were designed on
// ("微软雅黑", "Arial", ...). Where those are not installed, Qt is told which
// installed families stand in for them, so Chinese and Cyrillic texts render
// with real glyphs and similar metrics.
namespace fonts {

// The families the forms name.
QStringList designFamilies();

// The installed families (from `installed`) that stand in for `family`,
// best first; empty when `family` itself is installed or nothing fits.
QStringList substitutesFor(const QString &family, const QStringList &installed);

// Registers the substitutes of every design family with QFont; needs the
// application object.
void installSubstitutions();

// The family that draws `family` here: its first stand-in registered by
// installSubstitutions(), else `family` itself. A font that names the
// stand-in draws the same glyphs, and making it costs less: for a family the
// system lacks, each size and script first fails to find it and has the
// system's fonts sorted twice for fallbacks.
QString drawingFamily(const QString &family);

} // namespace fonts
