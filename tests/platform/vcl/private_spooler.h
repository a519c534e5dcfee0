// A print spooler of a test's own, for the tests of jobs that reach (or
// must not reach) a printer queue.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include <cups/cups.h>

namespace orbisca::testing {

// A spooler of the test's own: cupsd on a socket in a temporary folder,
// keeping each job's file, with one raw queue "banco" whose device is
// /dev/null. The client library talks to it for as long as it lives.
class PrivateSpooler {
 public:
  // An empty text when it runs, else why not.
  QString Start() {
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    if (cupsd.isEmpty()) return QStringLiteral("cupsd is not installed (scripts/setup installs cups-daemon)");
    if (!dir_.isValid()) return QStringLiteral("no temporary folder");
    const QString root = dir_.path();
    for (const char *sub : {"spool", "cache", "state", "tmp", "log"}) QDir(root).mkpath(QLatin1String(sub));
    socket_ = dir_.filePath(QStringLiteral("cups.sock"));
    Write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                                            "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error\n"
                                                            "AccessLog %1/log/access\nPageLog %1/log/page\n")
                                                 .arg(root));
    Write(QStringLiteral("cupsd.conf"),
          QStringLiteral("Listen %1\nWebInterface No\nBrowsing Off\nPreserveJobFiles Yes\n"
                         "<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
              .arg(socket_));
    Write(QStringLiteral("printers.conf"), QStringLiteral("<Printer banco>\nState Idle\nAccepting Yes\n"
                                                          "DeviceURI file:///dev/null\n</Printer>\n"));
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir_.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), dir_.filePath(QStringLiteral("cups-files.conf"))});
    if (!server_.waitForStarted()) return QStringLiteral("cupsd does not start");
    cupsSetServer(QFile::encodeName(socket_).constData());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, "banco", nullptr);
      if (dest != nullptr) {
        cupsFreeDests(1, dest);
        return QString();
      }
      if (server_.state() != QProcess::Running) break;
      QThread::msleep(50);
    }
    return QStringLiteral("cupsd did not answer: ") + QString::fromLocal8Bit(server_.readAll());
  }
  PrivateSpooler() = default;
  PrivateSpooler(const PrivateSpooler &) = delete;
  PrivateSpooler &operator=(const PrivateSpooler &) = delete;
  ~PrivateSpooler() {
    cupsSetServer(nullptr);
    if (server_.state() == QProcess::Running) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) server_.kill();
      server_.waitForFinished();
    }
  }
  // Every job the queue was given, finished or not: its title and, as the
  // spooler keeps it, the file it received.
  struct Job {
    QString title;
    QByteArray document;
  };
  std::vector<Job> Jobs() const {
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "banco", 0, CUPS_WHICHJOBS_ALL);
    std::vector<Job> out;
    for (int i = 0; i < count; ++i) {
      QFile file(QDir(dir_.path()).filePath(QStringLiteral("spool/d%1-001").arg(jobs[i].id, 5, 10, QChar('0'))));
      out.push_back({QString::fromUtf8(jobs[i].title), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    }
    cupsFreeJobs(count, jobs);
    return out;
  }

 private:
  void Write(const QString &name, const QString &text) {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }
  QTemporaryDir dir_;
  QString socket_;
  QProcess server_;
};

}  // namespace orbisca::testing
