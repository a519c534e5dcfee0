// orbisca-mkdb PATH: creates the program's empty database. PATH is the file
// to create, or a folder that receives "orbisca4.mdb".
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "tools/lib/commandline.h"
#include "tools/lib/orbiscadb.h"

int main(int argc, char **argv) {
  int status = 0;
  const char *argument = tools::OnlyPathArgument(argc, argv, "usage: orbisca-mkdb PATH", status);
  if (argument == nullptr) return status;
  QString path = QString::fromLocal8Bit(argument);
  if (QFileInfo(path).isDir()) path = QDir(path).filePath(QString::fromLatin1(tools::kDatabaseFileName));
  try {
    tools::CreateOrbiscaDatabase(path);
  } catch (const rtl::Exception &e) {
    std::fprintf(stderr, "orbisca-mkdb: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", QFile::encodeName(path).constData());
  return 0;
}
