#include "tests/layers/layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
)";

class LayerTree : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/layers_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        Write("base/base.h", "#pragma once\n#include <string>\n");
        Write("mid/api.h", "#include \"base/base.h\"\n");
        Write("mid/impl.h", "#pragma once\n");
        Write("mid/mid.cpp", "#include \"mid/impl.h\"\n#include \"local.h\"\n");
        Write("top/top.cpp", "#include \"mid/api.h\"\n  #include \"base/base.h\"\n");
        Write("app/main.cpp", "#include \"mid/api.h\"\n");
        Write("tests/anything.cpp", "#include \"top/top.h\"\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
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

TEST_F(LayerTree, EachIncludeAgainstTheOrderIsReportedWithItsLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    } cases[] = {
        {"base/up.cpp", "// up the stack\n#include \"mid/impl.h\"\n",
         "base/up.cpp:2: includes mid/impl.h"},
        {"mid/up.h", "#include \"top/top.h\"\n", "mid/up.h:1: includes top/top.h"},
        {"app/other.cpp", "#include \"mid/impl.h\"\n", "app/other.cpp:1: includes mid/impl.h"},
        {"app/skip.cpp", "#include \"base/base.h\"\n", "app/skip.cpp:1: includes base/base.h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        EXPECT_EQ(Check(), std::vector<std::string>{c.error});
        fs::remove(root / c.file);
    }
}

TEST_F(LayerTree, AFolderMissingFromTheTableIsReported) {
    Write("newlib/new.cpp", "\n");
    EXPECT_EQ(Check(), std::vector<std::string>{"newlib: source folder not in the layer table"});
}

TEST_F(LayerTree, ACycleInTheTableIsReported) {
    const std::string doc = "```layers\nbase mid\nmid base\n```\n";
    std::vector<std::string> errors;
    layers::LayerTable table = layers::ParseLayerTable(doc, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(layers::CheckTable(table), std::vector<std::string>{"cycle: base -> mid -> base"});
}

TEST_F(LayerTree, ATableNamingAnUnknownFolderOrMissingIsAnError) {
    std::vector<std::string> errors;
    layers::LayerTable table = layers::ParseLayerTable("```layers\nbase gone\n```\n", errors);
    EXPECT_EQ(layers::CheckTable(table),
              std::vector<std::string>{"base names gone, which is not in the table"});
    layers::ParseLayerTable("no table here", errors);
    EXPECT_EQ(errors, std::vector<std::string>{"no ```layers block"});
}

} // namespace
