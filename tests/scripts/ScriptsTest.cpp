// The scripts of the two commands and of the benchmarks, run on a copy of scripts/ with the
// programs they call (sudo, apt-get, cmake, ctest, the built programs) replaced by stubs that
// log what they were asked.

#include "platform/fs/SingleInstance.h"
#include "platform/registry/RegistryFormat.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <tuple>

namespace {

class ScriptsTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        const QDir source(SourcePath("scripts"));
        ASSERT_TRUE(QDir().mkpath(tree() + QStringLiteral("/scripts")));
        ASSERT_TRUE(QDir().mkpath(stubs()));
        for (const QString& name : source.entryList({QStringLiteral("*.sh")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), tree() + "/scripts/" + name));
        // Every package present, unless a test says otherwise.
        stub("dpkg-query", R"(if [ -n "$STUB_MISSING" ]; then printf 'unknown ok not-installed';
                              else printf 'install ok installed'; fi)");
        stub("cmake", R"(if [ "$1" = --build ]; then dir=$2; shift 2
                 while [ $# -gt 0 ]; do
                   if [ "$1" = --target ]; then shift; mkdir -p "$dir/bench"
                     for t in "$@"; do
                       printf '#!/bin/sh\necho "%s ran $*"\n' "$t" >"$dir/bench/$t"
                       chmod +x "$dir/bench/$t"
                     done; break; fi
                   shift; done; fi)");
    }

    QString tree() const { return root() + QStringLiteral("/tree"); }
    QString stubs() const { return root() + QStringLiteral("/stubs"); }
    QString log() const {
        QFile file(root() + QStringLiteral("/stub.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A program of that name that logs its arguments, then runs `body`.
    void stub(const QString& name, const QString& body = QString()) {
        QFile file(stubs() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("#!/bin/sh\necho \"" + name + " $*\" >>\"$STUB_LOG\"\n" + body + "\n").toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }

    struct Result {
        int code = -1;
        QString out;
        QString err;
    };
    // Runs `program` with `args` from the copy, the stubs first on the path.
    Result run(const QString& program, const QStringList& args,
               const QStringList& environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), stubs() + QLatin1Char(':') + env.value("PATH"));
        env.insert(QStringLiteral("STUB_LOG"), root() + QStringLiteral("/stub.log"));
        // The scripts see only what a case gives, not the caller's CI or compiler-cache switches.
        env.remove(QStringLiteral("CI"));
        env.remove(QStringLiteral("CCACHE_DISABLE"));
        env.remove(QStringLiteral("ZOVA_SANITIZE"));
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(tree());
        process.start(program, args);
        Result result;
        if (!process.waitForFinished(60000)) return result;
        result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QString script(const char* name) const { return tree() + "/scripts/" + QLatin1String(name); }
};

TEST_F(ScriptsTest, SetupLetsSudoAskForItsPasswordWhenThereIsATerminal) {
    stub("id", R"(if [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi)");
    stub("sudo", R"(if [ "$1" = -n ]; then exit 1; fi; exec "$@")"); // -n: a password is needed
    stub("apt-get");
    const QStringList missing{QStringLiteral("STUB_MISSING=1")};

    // On a terminal (a pseudo-terminal of its own): sudo is run to ask, and installs.
    const Result onTerminal =
        run(QStringLiteral("script"),
            {QStringLiteral("-qec"), "bash " + script("setup.sh"), QStringLiteral("/dev/null")},
            missing);
    EXPECT_EQ(onTerminal.code, 0) << onTerminal.out.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("sudo apt-get install"))) << log().toStdString();

    // Without one (a session of its own): told how to install, nothing run.
    QFile::remove(root() + QStringLiteral("/stub.log"));
    const Result detached =
        run(QStringLiteral("setsid"),
            {QStringLiteral("-w"), QStringLiteral("bash"), script("setup.sh")}, missing);
    EXPECT_EQ(detached.code, 1);
    EXPECT_TRUE(detached.err.contains(QStringLiteral("sudo needs a password")))
        << detached.err.toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("apt-get"))) << log().toStdString();
}

// A fresh clone's setup installs the packages the lists of scripts/packages.d add: the chart
// layer's Qt Charts with the OpenGL module files its CMake package needs.
TEST_F(ScriptsTest, SetupInstallsThePackagesOfTheTopicLists) {
    const QDir lists(SourcePath("scripts/packages.d"));
    ASSERT_TRUE(QDir().mkpath(tree() + QStringLiteral("/scripts/packages.d")));
    for (const QString& name : lists.entryList({QStringLiteral("*.txt")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(lists.filePath(name), tree() + "/scripts/packages.d/" + name));
    stub("id", R"(if [ "$1" = -u ]; then echo 0; else exec /usr/bin/id "$@"; fi)");
    stub("apt-get");
    const Result result =
        run(QStringLiteral("bash"), {script("setup.sh")}, {QStringLiteral("STUB_MISSING=1")});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    QString install;
    for (const QString& line : log().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("apt-get install"))) install = line;
    const QStringList packages = install.split(QLatin1Char(' '));
    EXPECT_TRUE(packages.contains(QStringLiteral("qt6-charts-dev"))) << install.toStdString();
    EXPECT_TRUE(packages.contains(QStringLiteral("libqt6opengl6-dev"))) << install.toStdString();
    EXPECT_FALSE(install.contains(QLatin1Char('#')))
        << install.toStdString(); // comments are no packages
}

TEST_F(ScriptsTest, TestCommandEndsWithTheSummaryOfCTest) {
    stub("ctest", R"(echo "100% tests passed, 0 tests failed out of 3"; echo
                     echo "Total Test time (real) =   0.01 sec"; exit 8)");
    const Result r = run(QStringLiteral("bash"), {script("test.sh")});
    EXPECT_EQ(r.code, 8); // CTest's own status
    EXPECT_TRUE(
        r.out.trimmed().endsWith(QStringLiteral("100% tests passed, 0 tests failed out of 3\n\n"
                                                "Total Test time (real) =   0.01 sec")))
        << r.out.toStdString();
}

// A build folder compiles in batches unless the compiler cache holds a whole build of its kind
// compiled file by file (a stamp in the cache's folder); a folder keeps the way it was made with.
TEST_F(ScriptsTest, BuildCompilesFileByFileOnlyWhereTheCompilerCacheHoldsTheTree) {
    // ccache as its own --get-config answers: disabled when CCACHE_DISABLE is set.
    stub("ccache", R"(case "$1" in
                        --get-config=disable) if [ -n "$CCACHE_DISABLE" ]; then echo true;
                                              else echo false; fi ;;
                        --get-config=cache_dir) echo "$STUB_CACHE" ;;
                      esac)");
    const QString cache = root() + QStringLiteral("/cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString folder = tree() + QStringLiteral("/build/test");
    const auto stamp = [&](const char* kind) { return cache + "/zova-" + kind + "-by-file"; };
    const auto touch = [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); };
    // The configuring cmake's line of one run of build.sh test.
    const auto configure = [&](const QStringList& targets, const QStringList& environment) {
        QFile::remove(root() + QStringLiteral("/stub.log"));
        const Result r = run(QStringLiteral("bash"),
                             QStringList{script("build.sh"), QStringLiteral("test")} + targets,
                             QStringList{"STUB_CACHE=" + cache} + environment);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QString line;
        for (const QString& l : log().split(QLatin1Char('\n')))
            if (l.startsWith(QStringLiteral("cmake -G Ninja"))) line = l;
        EXPECT_FALSE(line.isEmpty()) << log().toStdString();
        return line;
    };

    // A new build folder each: which stamps the cache holds, the switches, the way chosen.
    const struct {
        QStringList stamps;
        QStringList environment;
        const char* unity;
        bool launcher;
    } cases[] = {
        {{}, {}, "-DZOVA_UNITY=ON", true},
        {{"test"}, {}, "-DZOVA_UNITY=OFF", true},
        {{"test"}, {"CI=true"}, "-DZOVA_UNITY=ON", true},
        {{"test-ci"}, {"CI=true"}, "-DZOVA_UNITY=OFF", true},
        {{"test-ci"}, {"ZOVA_SANITIZE=1"}, "-DZOVA_UNITY=ON", true},
        {{"test-sanitized"}, {"ZOVA_SANITIZE=1"}, "-DZOVA_UNITY=OFF", true},
        {{"test"}, {"CCACHE_DISABLE=1"}, "-DZOVA_UNITY=ON", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.stamps.join(' ') + ' ' + c.environment.join(' ')).toStdString());
        QDir(tree() + QStringLiteral("/build")).removeRecursively();
        QDir(cache).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cache));
        for (const QString& kind : c.stamps)
            touch(stamp(kind.toUtf8().constData()));
        const QString line = configure({}, c.environment);
        EXPECT_TRUE(line.contains(QLatin1String(c.unity))) << line.toStdString();
        EXPECT_EQ(line.contains(QStringLiteral(";ccache -DCMAKE_C_COMPILER_LAUNCHER=")), c.launcher)
            << line.toStdString();
        EXPECT_EQ(line.contains(QStringLiteral("-DCMAKE_CXX_COMPILER_LAUNCHER= ")), !c.launcher)
            << line.toStdString();
        // Batches go to the cache keyed on the headers the compiler names; files compiled one by
        // one keep the keys a cache filled so has.
        EXPECT_EQ(line.contains(QStringLiteral(";CCACHE_DEPEND=true;ccache ")),
                  c.launcher && QLatin1String(c.unity) == QLatin1String("-DZOVA_UNITY=ON"))
            << line.toStdString();
    }

    // A batch build leaves no stamp; a folder made file by file leaves one only once it has
    // built every target; a folder keeps its way whatever the stamps say.
    QDir(tree() + QStringLiteral("/build")).removeRecursively();
    QDir(cache).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(cache));
    configure({}, {});
    EXPECT_FALSE(QFile::exists(stamp("test")));
    QDir(tree() + QStringLiteral("/build")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto folderMadeWith = [&](const char* unity) {
        QFile file(folder + QStringLiteral("/CMakeCache.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("CMAKE_BUILD_TYPE:STRING=Debug\nZOVA_UNITY:BOOL=") + unity + '\n');
    };
    folderMadeWith("OFF");
    EXPECT_TRUE(configure({QStringLiteral("test_protocol")}, {}).contains("-DZOVA_UNITY=OFF"));
    EXPECT_FALSE(QFile::exists(stamp("test")));
    EXPECT_TRUE(configure({}, {}).contains("-DZOVA_UNITY=OFF"));
    EXPECT_TRUE(QFile::exists(stamp("test")));
    EXPECT_FALSE(QFile::exists(stamp("test-ci")));
    folderMadeWith("ON");
    EXPECT_TRUE(configure({}, {}).contains("-DZOVA_UNITY=ON"));
}

TEST_F(ScriptsTest, BenchCommandRunsTheNamedBenchmarksOfAReleaseBuild) {
    ASSERT_TRUE(QDir().mkpath(tree() + QStringLiteral("/bench")));
    for (const char* name : {"registry.cmake", "db.cmake"})
        QFile(tree() + "/bench/" + QLatin1String(name)).open(QIODevice::WriteOnly);

    const Result one = run(QStringLiteral("bash"), {script("bench.sh"), QStringLiteral("registry"),
                                                    QStringLiteral("--benchmark_filter=Write")});
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("-DCMAKE_BUILD_TYPE=Release")))
        << log().toStdString();
    EXPECT_EQ(one.out.trimmed(), QStringLiteral("bench_registry ran --benchmark_filter=Write"));

    const Result all = run(QStringLiteral("bash"), {script("bench.sh")});
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(all.out.trimmed(), QStringLiteral("bench_db ran \nbench_registry ran"));

    const Result unknown =
        run(QStringLiteral("bash"), {script("bench.sh"), QStringLiteral("nope")});
    EXPECT_EQ(unknown.code, 2);
}

const QString kProduct = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW");
const QString kAppSettings = kProduct + QStringLiteral("\\Application Settings");

// The settings file as its text reads, a value of it ("<missing>" when there is none), whether
// a key is in it.
struct SettingsText {
    std::shared_ptr<zreg::RegNode> top = zreg::NewRegistryTop();
    explicit SettingsText(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_FALSE(zreg::ParseRegistry(f.readAll(), *top).damaged);
    }
    std::shared_ptr<zreg::RegNode> Key(const QString& path) const {
        std::shared_ptr<zreg::RegNode> node = top;
        for (const QString& part : path.split(QLatin1Char('\\')))
            if (!node || !(node = node->findChild(part))) return nullptr;
        return node;
    }
    QString Value(const QString& path, const char* name) const {
        const auto key = Key(path);
        zreg::RegValue* value = key ? key->findValue(QLatin1String(name)) : nullptr;
        return value ? value->text : QStringLiteral("<missing>");
    }
};

class RunCommandTest : public ScriptsTest {
protected:
    void SetUp() override {
        ScriptsTest::SetUp();
        // The built programs: a simulator that listens and waits (or ends at once with the
        // error it is given), a program that ends at once with the status it is given.
        for (const auto& [path, body] :
             {std::pair{QStringLiteral("/build/release/tools/hostsim/zova-hostsim"),
                        QByteArray("#!/bin/sh\n[ -z \"$STUB_SIM_ERROR\" ] || "
                                   "{ echo \"$STUB_SIM_ERROR\" >&2; exit 2; }\n"
                                   "echo interactive port 17123\nexec sleep 60\n")},
              std::pair{QStringLiteral("/build/release/app/zova-cds"),
                        QByteArray("#!/bin/sh\necho program ran\nexit ${STUB_STATUS:-0}\n")}}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(tree() + path).path()));
            QFile file(tree() + path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(body);
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        // What the command installs and plays from the tree: the database schemas, the list of
        // the exchange's scenarios and one of its master files.
        for (const char* file :
             {"resources/db/ComZovaCDDB.dbd", "resources/db/IdvZovaCDDB.dbd",
              "tools/hostsim/exchange.list", "tools/hostsim/master/cd_contract.txt"}) {
            const QString to = tree() + QLatin1Char('/') + QLatin1String(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            ASSERT_TRUE(QFile::copy(SourcePath(file), to)) << file;
        }
    }
    Result RunCommand(const QStringList& more = {}) {
        return run(
            QStringLiteral("bash"), {script("run.sh")},
            QStringList{"ZOVA_REGISTRY=" + registryFile(), QStringLiteral("ZOVA_SIM_PORT=17123")} +
                more);
    }
    void WriteSettings(const QByteArray& text) {
        QFile file(registryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray ReadSettings() {
        QFile file(registryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RunCommandTest, ANewUserGetsTheSimulatorsConfigurationAndTheProgramsStatus) {
    const Result first = RunCommand();
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("program ran")));

    // The settings the program reads name the simulator's configuration.
    const SettingsText settings(registryFile());
    EXPECT_EQ(settings.Value(kProduct, "DefaultMarket"), QStringLiteral("CD"));
    const QString profile =
        kAppSettings + QLatin1Char('\\') + settings.Value(kAppSettings, "CDDefault");
    const std::pair<const char*, const char*> expected[] = {
        {"Market", "CD"},
        {"InteractiveProtocol", "TCP"},
        {"Interactive IP Address", "127.0.0.1"},
        {"Interactive TCP Port", "17123"},
        {"PrimaryMarketProtocol", "UDP"},
        {"PrimaryMarketAddressUDP", "239.255.10.1"},
        {"PrimaryMarketCallDataUDP", "18123"},
        {"LogDrive", "D"},
        {"KDSIPAddress", "127.0.0.1"},
        {"KDSPort", "17124"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(settings.Value(profile, name), QLatin1String(text)) << name;
    EXPECT_NE(settings.Key(kProduct + "\\User Settings"), nullptr);
    // The configuration's drive holds the schemas the program starts on, the data folder a
    // first logon saves the user's colour scheme into, and the master files Upload loads.
    const QString db = drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW");
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("/ComZovaCDDB/ComZovaCDDB.dbd")));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("/INITIAL/IdvZovaCDDB.dbd")));
    EXPECT_TRUE(QFileInfo(drivesRoot() + QStringLiteral("/D/ZovaCDData-PLW/Colour")).isDir());
    EXPECT_TRUE(QFileInfo::exists(drivesRoot() + QStringLiteral("/D/cd_contract.txt")));

    // The command ends with the program's status; the settings, usable now, stay as they are.
    const QByteArray written = ReadSettings();
    const Result failed = RunCommand({QStringLiteral("STUB_STATUS=3")});
    EXPECT_EQ(failed.code, 3) << failed.err.toStdString();
    EXPECT_EQ(ReadSettings(), written);
    // A simulator that cannot start ends the command with its message, before the program.
    const Result refused =
        RunCommand({QStringLiteral("STUB_SIM_ERROR=the state file is kept by another market")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("the state file is kept by another market")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QStringLiteral("program ran")));
}

TEST_F(RunCommandTest, TheSimulatorsConfigurationFollowsTheSimulatorToAnotherPort) {
    ASSERT_EQ(RunCommand().code, 0);
    // The dealer chose the simulator's configuration among others and keeps a value of their own
    // in it; another user of the machine runs the simulator at 17000, so this one moves.
    QByteArray text = ReadSettings();
    text.replace("\"InteractiveProtocol\"=\"TCP\"", "\"InteractiveProtocol\"=\"X25\"");
    WriteSettings(text);
    const Result moved = RunCommand({QStringLiteral("ZOVA_SIM_PORT=17300")});
    ASSERT_EQ(moved.code, 0) << moved.err.toStdString();

    const SettingsText settings(registryFile());
    const QString simulator = kAppSettings + QStringLiteral("\\Simulator");
    EXPECT_EQ(settings.Value(kAppSettings, "CDDefault"), QStringLiteral("Simulator"));
    EXPECT_EQ(settings.Value(simulator, "Interactive TCP Port"), QStringLiteral("17300"));
    EXPECT_EQ(settings.Value(simulator, "KDSPort"), QStringLiteral("17301"));
    EXPECT_EQ(settings.Value(simulator, "EiconServerName"), QStringLiteral("127.0.0.1:17302"));
    EXPECT_EQ(settings.Value(simulator, "PrimaryMarketCallDataUDP"), QStringLiteral("18300"));
    EXPECT_EQ(settings.Value(simulator, "SecondaryMarketCallDataUDP"), QStringLiteral("18300"));

    // At the same port again the settings, the dealer's own value among them, stay as they are.
    text = ReadSettings();
    text.replace("\"InteractiveProtocol\"=\"TCP\"", "\"InteractiveProtocol\"=\"X25\"");
    WriteSettings(text);
    ASSERT_EQ(RunCommand({QStringLiteral("ZOVA_SIM_PORT=17300")}).code, 0);
    EXPECT_EQ(ReadSettings(), text);
}

TEST_F(RunCommandTest, TheDefaultsOfAFirstStartGetTheSimulatorsConfigurationAndKeepTheRest) {
    // What the program writes when it starts without settings, and what an earlier session
    // left beside it.
    WriteSettings(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Windows]
"USERPostMessageLimit"="50000"

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW]
"DefaultMarket"=""

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\Application Settings]
"CMDefault"=""
"CDDefault"=""
"CM User ID"=""
"CM Member ID"=""
"CD User ID"="1001"
"CD Member ID"="ZOVA1"
"Version"="1.0.9"

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\User Settings]

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\User Settings\CD\1001]
"OrderConfirmation"="1"
)");
    const Result r = RunCommand();
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(registryFile())) << r.out.toStdString(); // where it was written

    const SettingsText settings(registryFile());
    EXPECT_EQ(settings.Value(kProduct, "DefaultMarket"), QStringLiteral("CD"));
    EXPECT_EQ(settings.Value(kAppSettings, "CDDefault"), QStringLiteral("Simulator"));
    EXPECT_EQ(settings.Value(kAppSettings + "\\Simulator", "Interactive TCP Port"),
              QStringLiteral("17123"));
    const std::tuple<QString, const char*, const char*> kept[] = {
        {QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"
                        "Windows"),
         "USERPostMessageLimit", "50000"},
        {kAppSettings, "CMDefault", ""},
        {kAppSettings, "CD User ID", "1001"},
        {kAppSettings, "CD Member ID", "ZOVA1"},
        {kAppSettings, "Version", "1.0.9"},
        {kProduct + "\\User Settings\\CD\\1001", "OrderConfirmation", "1"},
    };
    for (const auto& [key, name, text] : kept)
        EXPECT_EQ(settings.Value(key, name), QLatin1String(text)) << name;
}

TEST_F(RunCommandTest, OnlySettingsWithoutAUsableConfigurationAreChanged) {
    // Settings naming the configuration "Mine", spelled otherwise than its key, as names
    // compare without case.
    const QByteArray usable = R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW]
"DefaultMarket"="CD"

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\Application Settings]
"CDDefault"="mine"

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\Application Settings\Mine]
"Interactive TCP Port"="9999"

[HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW\User Settings]
)";
    const struct {
        const char* what;
        QByteArray text;
        bool changed;
    } cases[] = {
        {"usable", usable, false},
        {"another market", QByteArray(usable).replace("=\"CD\"", "=\"CM\""), true},
        {"no such configuration", QByteArray(usable).replace("\"mine\"", "\"Gone\""), true},
        {"no user settings", QByteArray(usable).replace("\\User Settings]", "\\Other]"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.text);
        const Result r = RunCommand();
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        if (!c.changed) {
            EXPECT_EQ(ReadSettings(), c.text);
            continue;
        }
        const SettingsText settings(registryFile());
        EXPECT_EQ(settings.Value(kProduct, "DefaultMarket"), QStringLiteral("CD"));
        EXPECT_EQ(settings.Value(kAppSettings, "CDDefault"), QStringLiteral("Simulator"));
        EXPECT_EQ(settings.Value(kAppSettings + "\\Mine", "Interactive TCP Port"),
                  QStringLiteral("9999"));
        EXPECT_NE(settings.Key(kProduct + "\\User Settings"), nullptr);
    }
}

// A run command whose drive D the simulator of another run command keeps (it holds the lock of
// the market's state file, where it wrote where it listens) ends before it writes anything: the
// settings stay as they were, the drive as it was, and its message names the running market.
TEST_F(RunCommandTest, ASecondRunCommandOnTheSameDriveIsRefusedBeforeItWritesAnything) {
    ASSERT_EQ(RunCommand().code, 0);
    const QByteArray settings = ReadSettings();
    const QString lockPath = drivesRoot() + QStringLiteral("/D/simulated-exchange.state.lock");
    zfs::CFileLock lock;
    ASSERT_EQ(lock.Acquire(lockPath), zfs::InstanceLock::Acquired);
    QFile where(lockPath);
    ASSERT_TRUE(where.open(QIODevice::WriteOnly));
    where.write("port 17123, process 4242\n");
    where.close();
    ASSERT_TRUE(QFile::remove(drivesRoot() + QStringLiteral("/D/cd_contract.txt")));

    const Result refused = RunCommand({QStringLiteral("ZOVA_SIM_PORT=17300")});
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("port 17123, process 4242")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QStringLiteral("program ran")));
    EXPECT_EQ(ReadSettings(), settings);
    EXPECT_FALSE(QFileInfo::exists(drivesRoot() + QStringLiteral("/D/cd_contract.txt")));
}

} // namespace
