// SPDX-License-Identifier: MIT
// The layering check (layering.cmake) run on small trees: one that keeps every rule, and that tree
// with one file added or replaced per row.
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Path under src -> content; a path ending in '/' is an empty folder.
using Tree = QMap<QString, QString>;

// Each folder uses only what it may; imageio alone names libvips, and engine/errors.h reaches it.
Tree good_tree() {
    return {
        {u"CMakeLists.txt"_s, u""_s},
        {u"main.cpp"_s, u"#include \"engine/context.h\"\n#include \"ui/window.h\"\n"_s},
        {u"base/maths.h"_s, u"#pragma once\n#include <cstdint>\n"_s},
        {u"model/params.h"_s, u"#include \"base/maths.h\"\n#include <QString>\n"_s},
        {u"imageio/decode.h"_s, u"#include \"model/params.h\"\n#include <vips/vips8>\n"_s},
        {u"engine/context.h"_s, u"#pragma once\n"_s},
        {u"engine/limits.h"_s, u"#include \"base/maths.h\"\n"_s},
        {u"engine/errors.h"_s, u"#include \"imageio/decode.h\"\n"_s},
        {u"batch/job.h"_s, u"#include \"model/params.h\"\n"_s},
        {u"batch/job.cpp"_s, u"#include \"batch/job.h\"\n#include \"engine/errors.h\"\n"_s},
        {u"preview/render.h"_s, u"#include \"model/params.h\"\n"_s},
        {u"preview/render.cpp"_s,
         u"#include \"preview/render.h\"\n#include \"engine/errors.h\"\n"_s},
        {u"app/words.h"_s, u"#include \"batch/job.h\"\n"_s},
        {u"ui/window.h"_s,
         u"#include \"app/words.h\"\n#include \"preview/render.h\"\n#include <QWidget>\n"_s},
        {u"ui/list/image_list.h"_s, u"#include \"ui/window.h\"\n"_s},
        {u"ui/list/image_list.cpp"_s, u"#include \"ui/list/image_list.h\"\n"_s},
        {u"cli/main.cpp"_s, u"#include \"engine/errors.h\"\n#include \"app/words.h\"\n"_s},
    };
}

// Writes every entry of the tree under root, making the folders first, and returns false at the
// first folder or file it cannot create, so that a row fails before the check runs on a
// half-written tree.
bool write_tree(const QString& root, const Tree& tree) {
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const QString path = root + u'/' + it.key();
        // For a key such as "widgets/" the path itself is made; for "ui/list/image_list.cpp" its
        // parent "ui/list" is made. mkpath also succeeds when the folder already exists, so files
        // that share a folder need no special order.
        if (!QDir().mkpath(it.key().endsWith(u'/') ? path : QFileInfo(path).path())) return false;
        // A folder key has no file to write; its empty folder is what the rows "empty top-level
        // folder" and "empty subfolder of batch" test.
        if (it.key().endsWith(u'/')) continue;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        file.write(it.value().toUtf8());
    }
    return true;
}

} // namespace

// Each row of check_data is the good tree with at most one file added or replaced, and check runs
// the layering script on that tree through CMake's script mode.
class TestLayeringCheck : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
};

// A row whose path is empty leaves the good tree as it is. Each fault string is matched as a
// substring of the whitespace-collapsed output, so it names only the part of the message the row
// is about.
void TestLayeringCheck::check_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("content");
    // Empty: the check passes; otherwise it fails and says this.
    QTest::addColumn<QString>("fault");

    QTest::newRow("good tree") << QString() << QString() << QString();
    QTest::newRow("ui subfolder two deep")
        << u"ui/run/log/log_view.cpp"_s << u"#include \"ui/list/image_list.h\"\n"_s << QString();
    // Nothing in the good tree includes batch/plan.h, so its engine header reaches no ui or app
    // file; compare the rows that change batch/job.h, which app/words.h and ui/window.h include.
    QTest::newRow("batch header with an engine header the window does not see")
        << u"batch/plan.h"_s << u"#include \"engine/limits.h\"\n"_s << QString();
    QTest::newRow("spaces after # on an allowed include")
        << u"ui/extra.cpp"_s << u"#  include \"app/words.h\"\n"_s << QString();

    QTest::newRow("angle brackets") << u"ui/extra.cpp"_s << u"#include <engine/errors.h>\n"_s
                                    << u"ui/extra.cpp: ui may not use engine: engine/errors.h"_s;
    QTest::newRow("angle brackets, allowed folder")
        << u"ui/extra.cpp"_s << u"#include <base/maths.h>\n"_s
        << u"ui/extra.cpp: a project header in angle brackets"_s;
    QTest::newRow("spaces after #") << u"ui/extra.cpp"_s << u"#  include \"engine/errors.h\"\n"_s
                                    << u"ui/extra.cpp: ui may not use engine"_s;
    QTest::newRow("indent and tab") << u"ui/extra.cpp"_s << u"  #\tinclude \"engine/errors.h\"\n"_s
                                    << u"ui/extra.cpp: ui may not use engine"_s;
    QTest::newRow("../engine") << u"ui/extra.cpp"_s << u"#include \"../engine/errors.h\"\n"_s
                               << u"ui/extra.cpp: ui may not use engine: engine/errors.h"_s;
    QTest::newRow("spelled beside the file")
        << u"ui/list/extra.cpp"_s << u"#include \"image_list.h\"\n"_s
        << u"ui/list/extra.cpp: spell it \"ui/list/image_list.h\""_s;
    // Same tree change as the next row: the one engine include in batch/job.h is reported once for
    // each includer up the chain, ui/window.h through app/words.h here, and app/words.h through
    // batch/job.h below.
    QTest::newRow("engine header through a batch header the window sees")
        << u"batch/job.h"_s << u"#include \"engine/limits.h\"\n"_s
        << u"ui/window.h: ui may not use engine: engine/limits.h (through app/words.h)"_s;
    QTest::newRow("app reaching the engine through batch")
        << u"batch/job.h"_s << u"#include \"engine/limits.h\"\n"_s
        << u"app/words.h: app may not use engine: engine/limits.h (through batch/job.h)"_s;
    // engine/errors.h includes imageio/decode.h, which holds <vips/vips8>, so the report names the
    // header that holds the libvips include, not the one batch/plan.h wrote.
    QTest::newRow("batch header reaching libvips")
        << u"batch/plan.h"_s << u"#include \"engine/errors.h\"\n"_s
        << u"batch/plan.h: reaches libvips: <vips/vips8> in imageio/decode.h"_s;
    QTest::newRow("ui header naming libvips")
        << u"ui/extra.h"_s << u"#include <vips/vips.h>\n"_s
        << u"ui/extra.h: reaches libvips: <vips/vips.h> in ui/extra.h"_s;
    // main.cpp includes engine/context.h, so filling that header with a libvips include makes
    // main.cpp the file reported.
    QTest::newRow("the entry's context header reaching libvips")
        << u"engine/context.h"_s << u"#include <vips/vips8>\n"_s
        << u"main.cpp: reaches libvips: <vips/vips8> in engine/context.h"_s;
    // In the good tree, main.cpp uses engine/context.h and no other engine header, so a second
    // engine header is refused.
    QTest::newRow("the entry using more of the engine")
        << u"main.cpp"_s << u"#include \"engine/context.h\"\n#include \"engine/limits.h\"\n"_s
        << u"main.cpp: main may not use engine: engine/limits.h"_s;
    QTest::newRow("model using batch") << u"model/extra.h"_s << u"#include \"batch/job.h\"\n"_s
                                       << u"model/extra.h: model may not use batch: batch/job.h"_s;
    QTest::newRow("cli using ui") << u"cli/extra.cpp"_s << u"#include \"ui/window.h\"\n"_s
                                  << u"cli/extra.cpp: cli may not use ui: ui/window.h"_s;
    // The folder core is reported, not the file in it, because the rules list no such folder.
    QTest::newRow("new top-level folder") << u"core/maths.h"_s << u"#pragma once\n"_s
                                          << u"core/: a folder the layering does not know"_s;
    QTest::newRow("empty top-level folder")
        << u"widgets/"_s << QString() << u"widgets/: a folder the layering does not know"_s;
    // Counted by its folder although the file is not there (yet).
    QTest::newRow("missing header of a forbidden folder")
        << u"ui/extra.cpp"_s << u"#include \"engine/gone.h\"\n"_s
        << u"ui/extra.cpp: ui may not use engine: engine/gone.h"_s;
    // src may hold files directly only as the good tree does, with CMakeLists.txt and main.cpp.
    QTest::newRow("top-level file")
        << u"helpers.cpp"_s << u"\n"_s << u"helpers.cpp: a file outside the subsystem folders"_s;
    // ui may have subfolders (see "ui subfolder two deep"); engine and batch may not, even when
    // they are empty.
    QTest::newRow("subfolder of engine")
        << u"engine/steps/blur.cpp"_s << u"#include \"engine/errors.h\"\n"_s
        << u"engine/steps/: engine is one library without subfolders"_s;
    QTest::newRow("empty subfolder of batch")
        << u"batch/steps/"_s << QString() << u"batch/steps/: batch is one library"_s;
}

void TestLayeringCheck::check() {
    QFETCH(QString, path);
    QFETCH(QString, content);
    QFETCH(QString, fault);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Tree tree = good_tree();
    // insert replaces the content when the key already exists, as with batch/job.h, and adds a new
    // file otherwise.
    if (!path.isEmpty()) tree.insert(path, content);
    const QString src = dir.filePath(u"src"_s);
    QVERIFY(write_tree(src, tree));

    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // Runs "cmake -DSRC=<tree> -P <script>"; the script's exit code is the verdict. CMAKE_COMMAND
    // and LAYERING_SCRIPT are macros that give the two paths.
    cmake.start(QStringLiteral(CMAKE_COMMAND),
                {u"-DSRC="_s + src, u"-P"_s, QStringLiteral(LAYERING_SCRIPT)});
    // A script that hangs fails here after sixty seconds instead of holding up the test run.
    QVERIFY(cmake.waitForFinished(60000));
    // CMake wraps its messages; compare with the line breaks and indents collapsed.
    const QString output = QString::fromUtf8(cmake.readAll()).simplified();
    if (fault.isEmpty()) {
        // The output is the failure message, so a good tree that gets refused shows why.
        QVERIFY2(cmake.exitCode() == 0, qPrintable(output));
    } else {
        // Both a non-zero exit and the expected message are required, so a script that fails for
        // some other reason does not pass a fault row.
        QVERIFY2(cmake.exitCode() != 0, "the check passed");
        QVERIFY2(output.contains(fault), qPrintable(output));
    }
}

TESSARIN_TEST_MAIN(TestLayeringCheck)
#include "tst_layering_check.moc"
