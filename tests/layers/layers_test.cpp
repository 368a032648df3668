#include "tests/layers/layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* Table = R"(Some prose.

```layers
# folder     may include
base
mid          base
top          mid base
app          mid/api.h   # one header of mid only
```

```os-headers
headers  unistd.h poll.h sys/
in       base app/seam.cpp
```
)";

class LayerTree : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/layers_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        Write("base/base.h", "#pragma once\n#include <string>\n");
        Write("base/os.cpp", "#include <unistd.h>\n# include <sys/stat.h>\n");
        Write("base/CMakeLists.txt", "add_library(baselib STATIC os.cpp)\n");
        Write("mid/api.h", "#include \"base/base.h\"\n");
        Write("mid/impl.h", "#pragma once\n");
        Write("mid/mid.cpp", "#include \"mid/impl.h\"\n#include \"local.h\"\n");
        Write("mid/CMakeLists.txt", "# the middle\nadd_library(midlib STATIC mid.cpp)\n"
                                    "target_link_libraries(midlib PUBLIC baselib)\n");
        Write("top/top.cpp", "#include <mid/api.h>\n  #include \"base/base.h\"\n");
        Write("top/CMakeLists.txt",
              "add_executable(topprog top.cpp)\n"
              "target_link_libraries(topprog PRIVATE midlib baselib # both below\n"
              "  Threads::Threads PkgConfig::NCURSESW \"$<$<BOOL:${x}>:GTest::gtest>\")\n");
        Write("app/main.cpp", "#include \"mid/api.h\"\n");
        Write("app/seam.cpp", "#include <poll.h>\n");
        Write("app/CMakeLists.txt", "add_executable(appprog main.cpp seam.cpp)\n");
        Write("tests/anything.cpp", "#include \"top/top.h\"\n#include <unistd.h>\n");
        Write("tests/CMakeLists.txt", "add_executable(t anything.cpp)\n"
                                      "target_link_libraries(t PRIVATE topprog midlib)\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    std::optional<std::string> Read(const std::string& rel) {
        std::ifstream in(root / rel);
        if (!in) return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Check(std::string_view doc = Table) {
        std::vector<std::string> errors;
        layers::LayerTable table = layers::ParseLayerTable(doc, errors);
        for (const std::string& e : layers::CheckTable(table)) errors.push_back(e);
        for (const std::string& e : layers::CheckTree(table, root, {"tests"})) errors.push_back(e);
        return errors;
    }

    fs::path root;
};

TEST_F(LayerTree, ATreeThatKeepsTheOrderPasses) {
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

// Each case puts one file into the good tree (or replaces one) and must be
// the only thing reported.
TEST_F(LayerTree, EachBreachIsReportedWithItsFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    } cases[] = {
        // includes against the order
        {"base/up.cpp", "// up the stack\n#include \"mid/impl.h\"\n",
         "base/up.cpp:2: includes mid/impl.h"},
        {"mid/up.h", "#include \"top/top.h\"\n", "mid/up.h:1: includes top/top.h"},
        {"app/other.cpp", "#include \"mid/impl.h\"\n", "app/other.cpp:1: includes mid/impl.h"},
        {"app/skip.cpp", "#include \"base/base.h\"\n", "app/skip.cpp:1: includes base/base.h"},
        // the spellings the compiler takes as well
        {"base/angle.cpp", "#include <string>\n#include <mid/impl.h>\n",
         "base/angle.cpp:2: includes mid/impl.h"},
        {"base/nested.cpp", "#include <top/old/place.h>\n",
         "base/nested.cpp:1: includes top/old/place.h"},
        {"base/blank.cpp", "# include \"top/top.h\"\n", "base/blank.cpp:1: includes top/top.h"},
        {"base/blanks.cpp", "\n \t#  \tinclude<top/top.h>\n",
         "base/blanks.cpp:2: includes top/top.h"},
        // operating-system headers outside their places
        {"mid/poll.cpp", "#include <cstdio>\n#include <poll.h>\n",
         "mid/poll.cpp:2: includes the operating-system header poll.h"},
        {"top/socket.h", "#  include <sys/socket.h>\n",
         "top/socket.h:1: includes the operating-system header sys/socket.h"},
        {"mid/quoted.cpp", "#include \"unistd.h\"\n",
         "mid/quoted.cpp:1: includes the operating-system header unistd.h"},
        {"app/notseam.cpp", "#include <poll.h>\n",
         "app/notseam.cpp:1: includes the operating-system header poll.h"},
        // links against the order; a single header allows no link
        {"base/CMakeLists.txt",
         "add_library(baselib STATIC os.cpp)\ntarget_link_libraries(baselib PUBLIC midlib)\n",
         "base/CMakeLists.txt:2: baselib links midlib (mid), which the layer table does not "
         "allow"},
        {"app/CMakeLists.txt",
         "add_executable(appprog main.cpp seam.cpp)\ntarget_link_libraries(appprog\n"
         "  PRIVATE\n  GTest::gtest midlib)\n",
         "app/CMakeLists.txt:4: appprog links midlib (mid), which the layer table does not "
         "allow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<std::string> before = Read(c.file);
        Write(c.file, c.text);
        EXPECT_EQ(Check(), std::vector<std::string>{c.error});
        if (before)
            Write(c.file, *before);
        else
            fs::remove(root / c.file);
    }
}

TEST_F(LayerTree, AFolderMissingFromTheTableIsReported) {
    Write("newlib/new.cpp", "\n");
    EXPECT_EQ(Check(), std::vector<std::string>{"newlib: source folder not in the layer table"});
}

TEST_F(LayerTree, ACycleInTheTableIsReported) {
    const std::string doc = "```layers\nbase mid\nmid base\n```\n```os-headers\n```\n";
    std::vector<std::string> errors;
    layers::LayerTable table = layers::ParseLayerTable(doc, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(layers::CheckTable(table), std::vector<std::string>{"cycle: base -> mid -> base"});
}

TEST_F(LayerTree, ATableNamingAnUnknownFolderOrMissingIsAnError) {
    std::vector<std::string> errors;
    layers::LayerTable table =
        layers::ParseLayerTable("```layers\nbase gone\n```\n```os-headers\n```\n", errors);
    EXPECT_EQ(layers::CheckTable(table),
              std::vector<std::string>{"base names gone, which is not in the table"});
    layers::ParseLayerTable("no table here", errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"no ```layers block", "no ```os-headers block"}));
}

TEST_F(LayerTree, PlacesOfTheOperatingSystemHeadersMustExist) {
    std::string doc = Table;
    doc.replace(doc.find("in       base app/seam.cpp"), 26,
                "in base gone app/gone.cpp mid/old.cpp");
    EXPECT_EQ(Check(doc),
              (std::vector<std::string>{"os-headers names gone, which is not in the layer table",
                                        // the seam is no seam any more
                                        "app/seam.cpp:1: includes the operating-system header "
                                        "poll.h",
                                        "os-headers names app/gone.cpp, which is not in the tree",
                                        "os-headers names mid/old.cpp, which is not in the tree"}));
}

} // namespace
