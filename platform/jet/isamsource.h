// Sources of the installable formats: a connect string that begins with a
// format name ("dBase III;", "Excel 8.0;", "Text;"...) opens the folder or
// the workbook that the database path names as a read-only database. Every
// table of the source is read whole into a database in memory, made
// through the engine's own catalogue, so table lists, fields, recordsets,
// criteria, sorting and queries work on it as on the engine's own files;
// every change is refused as on a database opened read-only.
//
// Read: dBase III, IV and 5 and FoxPro 2.x and 3.0 tables (".dbf" with
// their ".dbt"/".fpt" memo files), Paradox 3 to 7 tables (".db" with
// ".mb"), the spreadsheets of versions 3, 4, 5 and 8 (one table per sheet,
// the first row naming the columns) and text files (".txt", ".csv",
// ".tab", ".asc", described by the folder's "schema.ini" when it has a
// section for them). Any other format is refused with its name.
#pragma once

#include <QString>
#include <memory>

namespace jet {

namespace detail {
class Store;
}

// The installable format a connect string names, or an empty text for the
// engine's own files (";UID=...") and ODBC sources.
QString InstallableFormatOf(const QString &connect);

// The source `path` of `format`, read into a read-only store named `path`.
// Raises 3170 for a format that is not read, 3024 for a missing folder or
// file, 3274 for a file that is not of its format.
std::shared_ptr<detail::Store> OpenInstallableStore(const QString &path, const QString &format);

}  // namespace jet
