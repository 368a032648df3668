// layercheck ROOT: checks the include lines of every source file below ROOT
// against the layer table in ROOT/docs/architecture.md. Prints each
// violation and exits 1 when there is any.
#include "tests/layers/layers.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: layercheck ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::ifstream doc(root / "docs/architecture.md");
    if (!doc) {
        std::cerr << "layercheck: cannot read " << (root / "docs/architecture.md") << "\n";
        return 2;
    }
    std::stringstream text;
    text << doc.rdbuf();
    std::vector<std::string> errors;
    const layers::LayerTable table = layers::ParseLayerTable(text.str(), errors);
    for (const std::string& e : layers::CheckTable(table)) errors.push_back(e);
    for (const std::string& e : layers::CheckTree(table, root, {"build", "tests", "bench", "fuzz"}))
        errors.push_back(e);
    for (const std::string& e : errors) std::cout << e << "\n";
    if (!errors.empty()) return 1;
    std::cout << "layercheck: " << table.mayInclude.size()
              << " folders, no include against the order\n";
    return 0;
}
