#include "platform/ini_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <optional>

#include "platform/files.h"

namespace {

QString IniKey(std::string_view group, std::string_view key) {
  return QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size())) + '/' +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

std::string ReadIniText(const std::string& path, std::string_view group, std::string_view key,
                        std::string_view def) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isFile()) return std::string(def);
  QSettings ini(file, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) return std::string(def);
  const QVariant v = ini.value(IniKey(group, key));
  if (!v.isValid()) return std::string(def);
  // A value with a comma comes back as a list; take the text as written.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
  return v.toString().toStdString();
}

bool WriteIniText(const std::string& path, std::string_view group, std::string_view key, std::string_view value) {
  // The file is written anew beside the old one and renamed over it: it keeps
  // the old file's mode, and a new file is readable by its owner only, as
  // settings may hold passwords.
  const std::optional<unsigned> mode = FileMode(path);
  QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  ini.setValue(IniKey(group, key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  ini.sync();
  if (ini.status() != QSettings::NoError) return false;
  SetFileMode(path, mode.value_or(0600));
  return true;
}
