// A seeded random walk of keys and clicks over the real program: the main
// window, the archives, the print selections and their preview, the
// maintenance window and the report designer, in a data folder of its own.
// Every step is drawn from the seed alone (never from what the screen
// shows), so that a seed and a number of steps replay a run as far as the
// program's timing allows. The walk stops at the first crash, sanitizer
// report or hang, and prints the steps that led there.
//
// Run by scripts/monkey, which builds the program with the sanitizers and
// gives MONKEY_SEED, MONKEY_SECONDS and MONKEY_STEPS; skipped without a
// seed, so CTest never runs it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "tests/program/program_fixture.h"

namespace program_test {
namespace {

// Keys a user may press anywhere. Pastes are left out: a paste into a text
// editor with nothing on the clipboard ends the program in the toolkit
// itself, a fault known and mended apart. So is Alt+U ("Uscita"): the exit's
// compaction and backup take minutes in the sanitizer build.
const QStringList kKeys = {
    QStringLiteral("Tab"),      QStringLiteral("shift+Tab"), QStringLiteral("Return"),     QStringLiteral("Escape"),
    QStringLiteral("Up"),       QStringLiteral("Down"),      QStringLiteral("Left"),       QStringLiteral("Right"),
    QStringLiteral("Page_Up"),  QStringLiteral("Page_Down"), QStringLiteral("Home"),       QStringLiteral("End"),
    QStringLiteral("space"),    QStringLiteral("Delete"),    QStringLiteral("BackSpace"),  QStringLiteral("Insert"),
    QStringLiteral("F2"),       QStringLiteral("F3"),        QStringLiteral("F5"),         QStringLiteral("F9"),
    QStringLiteral("F10"),      QStringLiteral("ctrl+a"),    QStringLiteral("ctrl+c"),     QStringLiteral("ctrl+x"),
    QStringLiteral("ctrl+z"),   QStringLiteral("ctrl+y"),    QStringLiteral("ctrl+o"),     QStringLiteral("ctrl+Home"),
    QStringLiteral("ctrl+End"), QStringLiteral("alt+Down"),  QStringLiteral("alt+s"),      QStringLiteral("alt+c"),
    QStringLiteral("alt+a"),    QStringLiteral("alt+o"),     QStringLiteral("shift+Down"), QStringLiteral("shift+Up"),
    QStringLiteral("ctrl+Tab"), QStringLiteral("Menu"),      QStringLiteral("plus"),       QStringLiteral("minus"),
    QStringLiteral("1"),        QStringLiteral("5"),         QStringLiteral("a"),          QStringLiteral("g"),
    QStringLiteral("s"),
};

// Ways into the program's windows, each a key sequence to the main window
// (the first) and then to whatever has the keyboard.
struct Opening {
  const char *name;
  QStringList keys;
};
const Opening kOpenings[] = {
    {"Gestione Testate", {QStringLiteral("alt+t")}},
    {"Gestione Giacenze", {QStringLiteral("alt+g")}},
    {"Manutenzione", {QStringLiteral("alt+m")}},
    {"Lista Giacenze",
     {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return"),
      QStringLiteral("l")}},
    {"Lista Movimenti",
     {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return"),
      QStringLiteral("m")}},
    {"Lista Scaduti",
     {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return"),
      QStringLiteral("s")}},
    {"Lista Resi",
     {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return"),
      QStringLiteral("r")}},
    {"Informazioni", {QStringLiteral("alt+n"), QStringLiteral("i")}},
};

// "Personalizzazione stampe" in the maintenance window (its own coordinates).
constexpr int kDesignerButtonX = 100, kDesignerButtonY = 193;

// One step, drawn from the seed alone.
struct Step {
  enum Kind { Key, Click, Type, Open, Designer } kind = Key;
  QString key;
  double fx = 0, fy = 0;  // where in the window, as fractions of its size
  int button = 1;
  bool twice = false;
  QString text;
  int opening = 0;
  QString Describe() const {
    switch (kind) {
      case Key:
        return QStringLiteral("key %1").arg(key);
      case Click:
        return QStringLiteral("%1click %2 at %3,%4")
            .arg(twice ? QStringLiteral("double ") : QString())
            .arg(button)
            .arg(fx, 0, 'f', 3)
            .arg(fy, 0, 'f', 3);
      case Type:
        return QStringLiteral("type '%1'").arg(text);
      case Open:
        return QStringLiteral("open %1").arg(QLatin1String(kOpenings[opening].name));
      case Designer:
        return QStringLiteral("open the designer (Manutenzione, Personalizzazione stampe)");
    }
    return {};
  }
};

Step Draw(QRandomGenerator &rng) {
  Step s;
  const int roll = static_cast<int>(rng.bounded(100));
  if (roll < 40) {
    s.kind = Step::Key;
    s.key = kKeys[static_cast<qsizetype>(rng.bounded(static_cast<quint32>(kKeys.size())))];
  } else if (roll < 70) {
    s.kind = Step::Click;
    s.fx = rng.generateDouble();
    s.fy = rng.generateDouble();
    const int b = static_cast<int>(rng.bounded(20));
    s.button = b < 17 ? 1 : 3;
    s.twice = b == 16;
  } else if (roll < 80) {
    s.kind = Step::Type;
    const int length = 1 + static_cast<int>(rng.bounded(18));
    for (int i = 0; i < length; ++i)
      s.text += rng.bounded(4) == 0 ? QChar(u'a' + static_cast<char16_t>(rng.bounded(26)))
                                    : QChar(u'0' + static_cast<char16_t>(rng.bounded(10)));
    if (rng.bounded(2) == 0) s.text += QLatin1Char('\n');
  } else if (roll < 93) {
    s.kind = Step::Open;
    s.opening = static_cast<int>(rng.bounded(static_cast<quint32>(std::size(kOpenings))));
  } else if (roll < 95) {
    s.kind = Step::Designer;
  } else {
    s.kind = Step::Key;
    s.key = rng.bounded(2) == 0 ? QStringLiteral("Escape") : QStringLiteral("Return");
  }
  return s;
}

QString Run(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(10000);
  return QString::fromLocal8Bit(p.readAll()).trimmed();
}

// The window in front: the newest of the program's windows but the main
// one (a dialog, an archive, the designer), else the main window. It is
// given the keyboard, as a click on its title would, without waiting.
unsigned long Target(ProgramRun &run) {
  const unsigned long main = run.MainWindow(1);
  unsigned long front = 0;
  for (const QString &id : run.Windows())
    if (id.toULong() != main) front = std::max(front, id.toULong());
  if (front == 0) front = main;
  if (front != 0 && Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULong() != front)
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(front)});
  return front;
}

bool ClickAt(unsigned long window, double fx, double fy, int button, bool twice) {
  const QString shape = Run(QStringLiteral("xdotool"),
                            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
  int w = 0, h = 0;
  for (const QString &line : shape.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("WIDTH="))) w = line.mid(6).toInt();
    if (line.startsWith(QLatin1String("HEIGHT="))) h = line.mid(7).toInt();
  }
  if (w <= 0 || h <= 0) return false;
  QStringList args{QStringLiteral("mousemove"),
                   QStringLiteral("--window"),
                   QString::number(window),
                   QString::number(static_cast<int>(fx * w)),
                   QString::number(static_cast<int>(fy * h)),
                   QStringLiteral("click")};
  if (twice) args << QStringLiteral("--repeat") << QStringLiteral("2");
  args << QString::number(button);
  return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Faults known and being mended apart, told by a frame of the sanitizer's
// stack: the walk counts them, starts the program again and goes on. Any
// other fault stops it.
struct KnownFault {
  const char *name;
  const char *sign;
};
const KnownFault kKnownFaults[] = {
    {"designer read after it is freed when it closes", "kvdesigner.cpp:29"},
    {"deleting several data bands reads freed memory", "ReleaseDataset"},
    {"archive focus change's erase", "SetFocusedControl"},
    {"grid after a hidden column and an export", "DrawColumnCell"},
    {"paste of nothing into a text editor", "insertFromMimeData"},
};

// The sanitizer's report in a log: its first line and the frames of the
// stack that follow it.
QString ReportHead(const QString &log) {
  constexpr int kLines = 16;
  const qsizetype at = log.indexOf(QLatin1String("ERROR: "));
  return at < 0 ? QString() : log.mid(at).section(QLatin1Char('\n'), 0, kLines - 1);
}

// The known fault a report names, or nullptr.
const KnownFault *Known(const QString &log) {
  const qsizetype at = log.indexOf(QLatin1String("ERROR: "));
  const QString report = at < 0 ? log : log.mid(at);
  for (const KnownFault &f : kKnownFaults)
    if (report.contains(QLatin1String(f.sign))) return &f;
  return nullptr;
}

// What in the program's log says a sanitizer stopped it.
bool SanitizerReport(const QString &log) {
  return log.contains(QLatin1String("ERROR: AddressSanitizer")) || log.contains(QLatin1String("runtime error:")) ||
         log.contains(QLatin1String("ERROR: LeakSanitizer")) || log.contains(QLatin1String("ERROR: UndefinedBehavior"));
}

void Say(const QString &line) {
  std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

TEST(Monkey, SeededKeysAndClicks) {
  bool seeded = false;
  const quint32 seed = qEnvironmentVariable("MONKEY_SEED").toUInt(&seeded);
  if (!seeded) GTEST_SKIP() << "MONKEY_SEED is not set (scripts/monkey runs this)";
  if (const QString why = WhyNotRunnable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  bool ok = false;
  int seconds = qEnvironmentVariableIntValue("MONKEY_SECONDS", &ok);
  if (!ok || seconds <= 0) seconds = 60;
  int max_steps = qEnvironmentVariableIntValue("MONKEY_STEPS", &ok);
  if (!ok || max_steps <= 0) max_steps = 1 << 30;

  DataFolder folder(300, 40);
  for (const QString &name : QDir(QStringLiteral(ORBISCA_LIST_TEMPLATES)).entryList({QStringLiteral("*.kvf")}))
    QFile::copy(QStringLiteral(ORBISCA_LIST_TEMPLATES "/") + name, folder.File(name));
  // The program runs as a user of its own (scripts/monkey): a file dialog
  // a random key reaches can then delete nothing but the walk's own files.
  if (const QByteArray owner = qgetenv("MONKEY_OWNER"); !owner.isEmpty())
    for (const QString &path : {folder.Path(), folder.TempFolder(), folder.RuntimeFolder(), folder.SettingsFolder()})
      QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QString::fromLocal8Bit(owner), path});

  QRandomGenerator rng(seed);
  QElapsedTimer clock;
  clock.start();
  int step = 0, starts = 0;
  QMap<QString, int> known;
  QMap<QString, int> windows;  // steps taken in each window, by its title's first words
  QStringList steps;
  auto report = [&](const QString &what, ProgramRun &run) {
    const QString last = steps.mid(std::max<qsizetype>(0, steps.size() - 25)).join(QLatin1Char('\n'));
    ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << what.toStdString() << "\nlast steps:\n"
                  << last.toStdString() << "\nprogram's log:\n"
                  << run.Log().right(20000).toStdString();
  };
  while (step < max_steps && clock.elapsed() < seconds * 1000LL) {
    auto run = std::make_unique<ProgramRun>(folder);
    ++starts;
    if (run->MainWindow() == 0) {
      report(QStringLiteral("the main window never showed"), *run);
      return;
    }
    Say(QStringLiteral("start %1 (pid %2)").arg(starts).arg(run->Pid()));
    while (step < max_steps && clock.elapsed() < seconds * 1000LL && run->Running()) {
      const Step s = Draw(rng);
      ++step;
      const unsigned long target = Target(*run);
      const QString title = target != 0 ? run->Title(target) : QString();
      ++windows[title.section(QLatin1Char(' '), 0, 1)];
      const QString line =
          QStringLiteral("step %1 [%2 ms] in «%3»: %4").arg(step).arg(clock.elapsed()).arg(title, s.Describe());
      steps << line;
      Say(line);
      switch (s.kind) {
        case Step::Key:
          if (target != 0) run->KeyToFocus(s.key);
          break;
        case Step::Click:
          if (target != 0) ClickAt(target, s.fx, s.fy, s.button, s.twice);
          break;
        case Step::Type:
          run->TypeToFocus(s.text, 2);
          break;
        case Step::Open: {
          const QStringList &keys = kOpenings[s.opening].keys;
          if (run->Key(keys.first()))
            for (qsizetype i = 1; i < keys.size(); ++i) run->KeyToFocus(keys[i]);
          break;
        }
        case Step::Designer:
          if (run->Key(QStringLiteral("alt+m"))) {
            const unsigned long maintenance = run->WindowTitled(QStringLiteral("Manutenzione"), 750);
            if (maintenance != 0) run->ClickIn(maintenance, kDesignerButtonX, kDesignerButtonY);
          }
          break;
      }
      // A program that no longer takes in its input hangs.
      if (run->Running() && !run->InputTaken(30000) && run->Running()) {
        report(QStringLiteral("no answer for 30 s (hang)"), *run);
        run->Kill(SIGABRT);
        run->WaitForExit(30000);
        return;
      }
    }
    if (run->Running()) {
      // Time is up: the program ends as the session's end ends it, unless
      // the designer shows (its close is a known fault, and with changes it
      // never ends on a signal).
      const bool designer = run->WindowTitled(QStringLiteral("Modellatore"), 1) != 0;
      run->Kill(designer ? SIGKILL : SIGTERM);
      const int status = run->WaitForExit(120000);
      if (run->Running()) {
        run->Kill(SIGKILL);
        run->WaitForExit(10000);
      }
      Say(QStringLiteral("ended at step %1 with status %2%3")
              .arg(step)
              .arg(status)
              .arg(designer ? QStringLiteral(" (killed: the designer showed)") : QString()));
      if (SanitizerReport(run->Log())) {
        if (const KnownFault *k = Known(run->Log()); k != nullptr)
          Say(QStringLiteral("known fault at the end: %1").arg(QLatin1String(k->name)));
        else
          report(QStringLiteral("sanitizer report at the end"), *run);
      }
      break;
    }
    const int status = run->WaitForExit(10000);
    if (run->Crashed() || SanitizerReport(run->Log())) {
      if (const KnownFault *k = Known(run->Log()); k != nullptr) {
        ++known[QLatin1String(k->name)];
        Say(QStringLiteral("known fault at step %1: %2: started again\n%3")
                .arg(step)
                .arg(QLatin1String(k->name), ReportHead(run->Log())));
        continue;
      }
      report(QStringLiteral("the program ended with status %1%2")
                 .arg(status)
                 .arg(run->Crashed() ? QStringLiteral(" (crash)") : QString()),
             *run);
      return;
    }
    // Ended by the user's keys ("Fine lavoro"): started again.
    Say(QStringLiteral("the program ended by itself at step %1 (status %2): started again").arg(step).arg(status));
  }
  QStringList met;
  for (auto it = known.cbegin(); it != known.cend(); ++it)
    met << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
  Say(QStringLiteral("seed %1: %2 steps in %3 s, %4 starts; known faults met: %5")
          .arg(seed)
          .arg(step)
          .arg(clock.elapsed() / 1000)
          .arg(starts)
          .arg(met.isEmpty() ? QStringLiteral("none") : met.join(QStringLiteral(", "))));
  QStringList where;
  for (auto it = windows.cbegin(); it != windows.cend(); ++it)
    where << QStringLiteral("«%1» %2").arg(it.key()).arg(it.value());
  Say(QStringLiteral("steps by window: %1").arg(where.join(QStringLiteral(", "))));
}

}  // namespace
}  // namespace program_test
