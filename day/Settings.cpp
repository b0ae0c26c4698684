/*
 * Translates the player's choices to and from an INI file. The file is opened anew for each read
 * and write, so no copy is kept in memory here. ReadChoices starts from the defaults and replaces
 * only what it recognises, and both directions share kScaleNames so that a written size can be
 * read back.
 */
#include "day/Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace day {

namespace {

constexpr const char* kScaleKey = "window/size";
constexpr const char* kLockKey = "babysitter/whileLocked";

struct ScaleName {
  WindowScale scale;
  const char* name;
};
constexpr ScaleName kScaleNames[] = {
    {WindowScale::Single, "1x"}, {WindowScale::OneAndHalf, "1.5x"}, {WindowScale::Double, "2x"}};

}  // namespace

double Factor(WindowScale scale) {
  switch (scale) {
    case WindowScale::Single: return 1;
    case WindowScale::OneAndHalf: return 1.5;
    case WindowScale::Double: return 2;
  }
  return 1;
}

QString SettingsPath() {
  // XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumio/lumio.conf");
}

Choices ReadChoices() {
  Choices choices;
  QSettings settings(SettingsPath(), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return choices;
  const QString scale = settings.value(kScaleKey).toString();
  for (const ScaleName& known : kScaleNames) {
    // An unknown or missing name matches nothing and leaves Single: 1.5x gives OneAndHalf, 3x
    // gives Single.
    if (scale == QLatin1String(known.name)) choices.scale = known.scale;
  }
  // Only the words QSettings itself writes: anything else is as good as missing.
  const QString locked = settings.value(kLockKey).toString();
  choices.babysitterWhileLocked = locked == QLatin1String("true");
  return choices;
}

void KeepChoices(const Choices& choices) {
  QSettings settings(SettingsPath(), QSettings::IniFormat);
  for (const ScaleName& known : kScaleNames) {
    if (known.scale == choices.scale) settings.setValue(kScaleKey, QString::fromLatin1(known.name));
  }
  // QSettings stores the bool as the word true or false, which ReadChoices compares with.
  settings.setValue(kLockKey, choices.babysitterWhileLocked);
  settings.sync();
}

}  // namespace day
