#include "platform/ini_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>

std::string ReadIniText(const std::string& path, std::string_view group, std::string_view key,
                        std::string_view def) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isFile()) return std::string(def);
  QSettings ini(file, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) return std::string(def);
  const QString name = QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size())) + '/' +
                       QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  const QVariant v = ini.value(name);
  if (!v.isValid()) return std::string(def);
  // A value with a comma comes back as a list; take the text as written.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
  return v.toString().toStdString();
}
