// orbisca-mkdb PATH: creates the program's empty database. PATH is the file
// to create, or a folder that receives "orbisca4.mdb".
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "tools/lib/orbiscadb.h"

int main(int argc, char **argv) {
  // An option is no path: a file named "--help" is never made.
  if (argc != 2 || argv[1][0] == '-') {
    const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
    std::fprintf(help ? stdout : stderr, "usage: orbisca-mkdb PATH\n");
    return help ? 0 : 2;
  }
  QString path = QString::fromLocal8Bit(argv[1]);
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
