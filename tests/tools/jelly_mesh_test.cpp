// jelly-mesh end to end: runs the built command on small inputs and reads its PLY back with a
// generic reader that follows the header (element and property declarations), as any PLY reader does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"

namespace fs = std::filesystem;

namespace {

// Runs the built jelly-mesh command through the shell and checks its exit code, its two output
// streams and the file it writes. ReadPly parses a PLY into PlyElement rows by following the
// header, so tests look values up by property name. The JellyMesh fixture supplies a folder, File
// writes inputs into it and Exec runs the command. Expected geometry comes from MetaballBuilder,
// called in this process with the same input. Exit code 0 means written, 1 a build that was
// refused, and 2 input or options that cannot be used.
struct PlyProperty {
  std::string name, type;
  // For a list, type is that of the items and countType that of the number in front of them; for a
  // single value countType stays empty.
  bool isList = false;
  std::string countType;
};
struct PlyElement {
  std::string name;
  size_t count = 0;
  std::vector<PlyProperty> props;
  // One map per row, from property name to values; a single value is a vector of one. A list with
  // no items gets no entry, so at() throws for it.
  std::vector<std::map<std::string, std::vector<double>>> rows;
};

// Knows both the classic names and the sized ones, such as uchar and uint8. ReadPly also calls it
// just for its exception, to refuse unknown types in the header.
size_t TypeSize(const std::string& t) {
  static const std::map<std::string, size_t> sizes = {{"char", 1},  {"uchar", 1},  {"short", 2},   {"ushort", 2},
                                                      {"int", 4},   {"uint", 4},   {"float", 4},   {"double", 8},
                                                      {"int8", 1},  {"uint8", 1},  {"int16", 2},   {"uint16", 2},
                                                      {"int32", 4}, {"uint32", 4}, {"float32", 4}, {"float64", 8}};
  const auto it = sizes.find(t);
  if (it == sizes.end()) throw std::runtime_error("unknown PLY type " + t);
  return it->second;
}

// Reads one value at pos and moves pos past it. The length is checked before the copy, so a body
// cut short throws instead of being read past its end. A double holds each of these types exactly,
// so widening loses nothing.
double ReadValue(const std::string& bytes, size_t& pos, const std::string& t) {
  const size_t n = TypeSize(t);
  if (pos + n > bytes.size()) throw std::runtime_error("PLY body ends early");
  unsigned char b[8];
  std::memcpy(b, bytes.data() + pos, n);  // little endian on the test machines
  pos += n;
  // The bytes are unsigned, so a signed char is converted first: 0xFF has to come out as -1, not
  // 255.
  if (t == "char" || t == "int8") return static_cast<int8_t>(b[0]);
  if (t == "uchar" || t == "uint8") return b[0];
  if (t == "short" || t == "int16") {
    int16_t v;
    std::memcpy(&v, b, 2);
    return v;
  }
  if (t == "ushort" || t == "uint16") {
    uint16_t v;
    std::memcpy(&v, b, 2);
    return v;
  }
  if (t == "int" || t == "int32") {
    int32_t v;
    std::memcpy(&v, b, 4);
    return v;
  }
  if (t == "uint" || t == "uint32") {
    uint32_t v;
    std::memcpy(&v, b, 4);
    return v;
  }
  if (t == "float" || t == "float32") {
    float v;
    std::memcpy(&v, b, 4);
    return v;
  }
  double v;
  std::memcpy(&v, b, 8);
  return v;
}

// Reads a binary little-endian or ASCII PLY; throws on anything malformed, including trailing bytes.
std::vector<PlyElement> ReadPly(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = bytes.find("end_header\n");
  if (bytes.rfind("ply\n", 0) != 0 || end == std::string::npos) throw std::runtime_error("not a PLY file");
  // Cuts out the lines between the opening ply and end_header. The check above guarantees that end
  // is at least 4, so the length cannot wrap around.
  std::istringstream header(bytes.substr(4, end - 4));
  std::vector<PlyElement> elements;
  std::string line;
  bool formatSeen = false, ascii = false;
  while (std::getline(header, line)) {
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (word == "format") {
      std::string fmt, version;
      ls >> fmt >> version;
      if ((fmt != "binary_little_endian" && fmt != "ascii") || version != "1.0")
        throw std::runtime_error("format " + fmt);
      ascii = fmt == "ascii";
      formatSeen = true;
    } else if (word == "element") {
      PlyElement e;
      ls >> e.name >> e.count;
      elements.push_back(e);
    } else if (word == "property") {
      if (elements.empty()) throw std::runtime_error("property before element");
      PlyProperty p;
      ls >> p.type;
      // In "property list uchar int vertex_indices" the first word read is list; then uchar
      // becomes countType and int replaces list in type.
      if (p.type == "list") {
        p.isList = true;
        ls >> p.countType >> p.type;
      }
      ls >> p.name;
      TypeSize(p.type);
      elements.back().props.push_back(p);
    } else if (word != "comment" && word != "obj_info" && !word.empty()) {
      throw std::runtime_error("unknown header line " + line);
    }
  }
  if (!formatSeen) throw std::runtime_error("no format line");
  size_t pos = end + std::strlen("end_header\n");
  // An ASCII body is the same values as whitespace-separated numbers.
  std::istringstream text(ascii ? bytes.substr(pos) : std::string());
  // Hides the two body forms from the loop below: binary reads advance pos, text reads advance the
  // stream, and both throw when the values run out.
  const auto read = [&](const std::string& type) {
    if (!ascii) return ReadValue(bytes, pos, type);
    double v = 0;
    if (!(text >> v)) throw std::runtime_error("PLY body ends early");
    return v;
  };
  // The body has no markers, so it has to be read in header order: the rows of the first element,
  // then those of the next, each with its properties in the order declared.
  for (PlyElement& e : elements) {
    for (size_t i = 0; i < e.count; ++i) {
      std::map<std::string, std::vector<double>> row;
      for (const PlyProperty& p : e.props) {
        if (p.isList) {
          const auto n = static_cast<size_t>(read(p.countType));
          for (size_t k = 0; k < n; ++k) row[p.name].push_back(read(p.type));
        } else {
          row[p.name].push_back(read(p.type));
        }
      }
      e.rows.push_back(std::move(row));
    }
  }
  // The body has to end right after the last row; for text, trailing white space is allowed.
  if (ascii ? !(text >> std::ws).eof() : pos != bytes.size())
    throw std::runtime_error("trailing bytes after the PLY body");
  return elements;
}

struct CommandRun {
  // Stays -1 when the command did not exit normally, for example when a signal ended it, so it
  // matches no exit code expected here.
  int code = -1;
  std::string out, err;
};

class JellyMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder of its own, so runs side by side never meet.
    std::string pattern = (fs::temp_directory_path() / "jelly-mesh-test-XXXXXX").string();
    // mkdtemp writes the chosen name into the pattern itself. If it fails, dir_ stays empty and
    // TearDown removes nothing.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary folder";
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  fs::path File(const std::string& name, const std::string& content) const {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the content is written out
    // before a command reads it. An existing file of that name is overwritten.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Runs the command with both streams sent to files, then reads them back. The arguments go to
  // the shell as they are, so callers quote paths with Q and put quotes around texts with spaces
  // or brackets. Each run overwrites the captured output of the one before.
  CommandRun Exec(const std::string& args) const {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    const std::string cmd =
        std::string("'") + JELLY_MESH_EXE + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    CommandRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out), e(err);
    // With NUL as the delimiter, getline takes the whole text, line breaks included.
    std::getline(o, r.out, '\0');
    std::getline(e, r.err, '\0');
    return r;
  }
  // Single-quoted for the shell.
  static std::string Q(const fs::path& p) {
    // Quotes inside the path are not escaped, so file names used in these tests must not contain
    // one.
    std::string q = "'";
    q += p.string();
    q += '\'';
    return q;
  }

  fs::path dir_;
};

// The second ball reaches from x = 0 to 1.6 and overlaps the first. Balls, threshold and cell size
// are repeated in TwoBallsMesh, so a change here has to be made there too.
const char* const kTwoBalls = R"({"cellSize": 0.1, "threshold": 0.15, "balls": [
  {"center": [0, 0, 0], "radius": 1, "density": 1, "color": [1, 0, 0]},
  {"center": [0.8, 0, 0], "radius": 0.8, "density": 1, "color": [0, 0, 1]}]})";

// kTwoBalls built in-process, with colours; null when the build was refused.
std::shared_ptr<engine::Mesh> TwoBallsMesh() {
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0}, 0.f, 1.f, engine::Color{1, 0, 0, 1});
  cluster.AddCell({0.8f, 0, 0}, 0.f, 0.8f, engine::Color{0, 0, 1, 1});
  std::shared_ptr<engine::Mesh> mesh;
  // The result is true when the build was refused; the mesh itself comes back through the
  // argument.
  if (MetaballBuilder::Instance().CreateMesh(cluster, 0.15f, 0.1f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, mesh, false,
                                             std::nullopt, false, 0.2f, true))
    return nullptr;
  return mesh;
}

}  // namespace

TEST_F(JellyMesh, BallFileGivesAPlyMatchingTheBuilder) {
  const fs::path in = File("balls.json", kTwoBalls);
  const fs::path out = dir_ / "out.ply";
  const CommandRun r = Exec(Q(in) + " -o " + Q(out));
  ASSERT_EQ(r.code, 0) << r.err;

  // parse throws on text after the JSON value, so this also shows that nothing else was printed to
  // standard output.
  const auto line = nlohmann::json::parse(r.out);
  const std::vector<std::string> keys = {"vertices", "triangles", "gridPoints", "milliseconds"};
  for (const std::string& key : keys) ASSERT_TRUE(line.contains(key)) << key;
  EXPECT_EQ(r.out.find("\"vertices\""), 1u);  // printed first, in the documented order
  EXPECT_LT(r.out.find("\"triangles\""), r.out.find("\"gridPoints\""));
  EXPECT_LT(r.out.find("\"gridPoints\""), r.out.find("\"milliseconds\""));

  // The same build in-process.
  const std::shared_ptr<engine::Mesh> mesh = TwoBallsMesh();
  ASSERT_TRUE(mesh);
  // Box (-1..1.6, -1..1, -1..1) at cell 0.1: half 14, 11, 11 per axis, so 28 x 22 x 22 points.
  EXPECT_EQ(line["gridPoints"].get<int64_t>(), 28 * 22 * 22);
  EXPECT_EQ(line["vertices"].get<size_t>(), mesh->VertexCount());
  EXPECT_EQ(line["triangles"].get<size_t>(), mesh->TriangleCount());

  const auto ply = ReadPly(out);
  ASSERT_EQ(ply.size(), 2u);
  ASSERT_EQ(ply[0].name, "vertex");
  ASSERT_EQ(ply[1].name, "face");
  ASSERT_EQ(ply[0].count, mesh->VertexCount());
  ASSERT_EQ(ply[1].count, mesh->TriangleCount());
  std::vector<std::string> names;
  for (const auto& p : ply[0].props) names.push_back(p.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"x", "y", "z", "nx", "ny", "nz", "u", "v", "red", "green", "blue", "alpha"}));
  for (size_t i = 0; i < mesh->VertexCount(); ++i) {
    const auto& row = ply[0].rows[i];
    // A float survives the trip through double unchanged, so coordinates can be compared exactly.
    ASSERT_EQ(static_cast<float>(row.at("x")[0]), mesh->vertices[i].x);
    ASSERT_EQ(static_cast<float>(row.at("z")[0]), mesh->vertices[i].z);
    ASSERT_EQ(static_cast<float>(row.at("ny")[0]), mesh->normals[i].y);
    ASSERT_EQ(static_cast<float>(row.at("v")[0]), mesh->uv[i].y);
    // Colours are stored as whole steps from 0 to 255, so rounding may cost half a step: 0.5 is
    // 127.5 and can be written as 127 or 128.
    ASSERT_NEAR(row.at("red")[0], mesh->colors[i].r * 255.0, 0.51);
    ASSERT_EQ(row.at("alpha")[0], 255.0);
  }
  for (size_t t = 0; t < mesh->TriangleCount(); ++t) {
    const auto& idx = ply[1].rows[t].at("vertex_indices");
    ASSERT_EQ(idx.size(), 3u);
    for (int j = 0; j < 3; ++j) ASSERT_EQ(idx[j], mesh->triangles[3 * t + j]);
  }
}

TEST_F(JellyMesh, PositionsTextAndOptions) {
  const fs::path out = dir_ / "p.ply";
  // No colours, reversed, fixed bounds, automatic cell size.
  const CommandRun r = Exec(
      "--positions '(0, 0, 0);(0.5, 0.2, 0)' --radius 0.8 --no-color --reverse "
      "--bounds 0,0,0,2,2,2 --auto-quality 0.05 --threshold 0.2 -o " +
      Q(out));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto line = nlohmann::json::parse(r.out);
  const auto ply = ReadPly(out);
  EXPECT_EQ(ply[0].count, line["vertices"].get<size_t>());
  EXPECT_GT(ply[0].count, 0u);
  EXPECT_EQ(ply[0].props.size(), 8u);  // no colour properties

  // The same build in-process. --bounds is a centre followed by half sizes, and the positions text
  // holds just centres, so --radius becomes the cluster's base radius.
  MetaballCellCluster cluster;
  cluster.SetBaseRadius(0.8f);
  cluster.ReadPositionsString("(0, 0, 0);(0.5, 0.2, 0)");
  std::shared_ptr<engine::Mesh> mesh;
  ASSERT_FALSE(MetaballBuilder::Instance().CreateMesh(cluster, 0.2f, 0.2f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, mesh, true,
                                                      engine::Bounds{{0, 0, 0}, {2, 2, 2}}, true, 0.05f, false));
  ASSERT_EQ(ply[0].count, mesh->VertexCount());
  EXPECT_EQ(ply[1].rows[0].at("vertex_indices")[0], mesh->triangles[0]);
}

// The .glb read by a reader that is not ours (assimp's command line, whose text PLY export we read:
// its binary PLY export declares colours as bytes but writes floats): counts, bounds, and each
// vertex (positions and normals with x mirrored into glTF's right-handed axes, uvs, colours) and
// each triangle (written the other way round) against the builder's mesh.
TEST_F(JellyMesh, GlbOutputReadsBackInAnotherReader) {
  const fs::path in = File("balls.json", kTwoBalls);
  const fs::path glb = dir_ / "out.glb";
  const CommandRun r = Exec(Q(in) + " -o " + Q(glb));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["format"], "glb");

  const std::shared_ptr<engine::Mesh> mesh = TwoBallsMesh();
  ASSERT_TRUE(mesh);
  mesh->RecalculateBounds();

  // Exec runs jelly-mesh; the reader runs through the shell.
  const auto Shell = [&](const std::string& command) {
    // Joins both streams, because a failing reader may explain itself on either. EXPECT is used
    // since ASSERT returns without a value, which a lambda that returns text does not allow.
    const fs::path out = dir_ / "shell.txt";
    const int status = std::system((command + " >" + Q(out) + " 2>&1").c_str());
    std::ifstream o(out);
    std::string text;
    std::getline(o, text, '\0');
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << text;
    return text;
  };
  const std::string summary = Shell(std::string("'") + JELLY_ASSIMP_EXE + "' info " + Q(glb));
  // Takes the number behind a label in the summary. A missing label gives -1, which no count
  // equals, instead of an exception from stod.
  auto number = [&](const std::string& label) {
    const size_t at = summary.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << summary;
    return at == std::string::npos ? -1.0 : std::stod(summary.substr(at + label.size()));
  };
  EXPECT_EQ(number("Vertices:"), static_cast<double>(mesh->VertexCount()));
  EXPECT_EQ(number("Faces:"), static_cast<double>(mesh->TriangleCount()));
  auto point = [&](const std::string& label) {
    const size_t at = summary.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    std::istringstream p(summary.substr(summary.find('(', at) + 1));
    engine::Vec3 v;
    p >> v.x >> v.y >> v.z;
    return v;
  };
  const engine::Vec3 lo = point("Minimum point"), hi = point("Maximum point");
  // Mirroring x swaps the ends as well as the signs: a mesh from -0.9 to 1.5 would read back as
  // -1.5 to 0.9. y and z keep theirs.
  EXPECT_NEAR(lo.x, -mesh->bounds.Max().x, 1e-5f);
  EXPECT_NEAR(hi.x, -mesh->bounds.Min().x, 1e-5f);
  EXPECT_NEAR(lo.y, mesh->bounds.Min().y, 1e-5f);
  EXPECT_NEAR(hi.z, mesh->bounds.Max().z, 1e-5f);

  const fs::path back = dir_ / "back.ply";
  Shell(std::string("'") + JELLY_ASSIMP_EXE + "' export " + Q(glb) + " " + Q(back) + " -fply");
  const auto ply = ReadPly(back);
  ASSERT_EQ(ply.size(), 2u);
  ASSERT_EQ(ply[0].count, mesh->VertexCount());
  ASSERT_EQ(ply[1].count, mesh->TriangleCount());
  for (size_t i = 0; i < mesh->VertexCount(); ++i) {
    const auto& row = ply[0].rows[i];
    // Nine significant digits in the reader's text: every float comes back exactly.
    ASSERT_EQ(static_cast<float>(row.at("x")[0]), -mesh->vertices[i].x) << i;
    ASSERT_EQ(static_cast<float>(row.at("y")[0]), mesh->vertices[i].y) << i;
    ASSERT_EQ(static_cast<float>(row.at("z")[0]), mesh->vertices[i].z) << i;
    ASSERT_NEAR(row.at("nx")[0], -mesh->normals[i].x, 1e-6) << i;
    ASSERT_NEAR(row.at("nz")[0], mesh->normals[i].z, 1e-6) << i;
    // The reader turns glTF's top-left uv origin back into the bottom-left one.
    ASSERT_NEAR(row.at("s")[0], mesh->uv[i].x, 1e-6) << i;
    ASSERT_NEAR(row.at("t")[0], mesh->uv[i].y, 1e-5) << i;
    ASSERT_NEAR(row.at("red")[0], mesh->colors[i].r * 255.0, 1.01) << i;
    ASSERT_NEAR(row.at("blue")[0], mesh->colors[i].b * 255.0, 1.01) << i;
  }
  for (size_t t = 0; t < mesh->TriangleCount(); ++t) {
    const auto& idx = ply[1].rows[t].at("vertex_index");  // the reader's name for the list
    // Mirroring one axis turns a triangle inside out, and swapping its last two corners turns it
    // back: (4, 5, 6) is expected as (4, 6, 5). The first corner stays first, so the lists can be
    // compared directly.
    ASSERT_EQ(idx, (std::vector<double>{static_cast<double>(mesh->triangles[3 * t]),
                                        static_cast<double>(mesh->triangles[3 * t + 2]),
                                        static_cast<double>(mesh->triangles[3 * t + 1])}))
        << t;
  }

  // Without colours the file has none.
  Exec(Q(in) + " --no-color -o " + Q(glb));
  Shell(std::string("'") + JELLY_ASSIMP_EXE + "' export " + Q(glb) + " " + Q(back) + " -fply");
  const auto plain = ReadPly(back);
  for (const auto& p : plain[0].props) EXPECT_NE(p.name, "red");
}

TEST_F(JellyMesh, FormatFollowsTheNameOrTheOption) {
  const fs::path in = File("balls.json", kTwoBalls);
  // The first four bytes tell the formats apart whatever the file is called. A file shorter than
  // that leaves NULs in the string and matches neither.
  auto magic = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string m(4, '\0');
    f.read(m.data(), 4);
    return m;
  };
  struct Case {
    std::string name, option, magic, format;
  };
  // The .glb ending counts in upper or lower case, an unknown ending such as .mesh falls back to
  // PLY, and --format overrides the name in both directions.
  for (const Case& c : std::vector<Case>{{"a.glb", "", "glTF", "glb"},
                                         {"B.GLB", "", "glTF", "glb"},
                                         {"c.ply", "", "ply\n", "ply"},
                                         {"d.mesh", "", "ply\n", "ply"},
                                         {"e.glb", "--format ply", "ply\n", "ply"},
                                         {"f.bin", "--format glb", "glTF", "glb"}}) {
    const CommandRun r = Exec(Q(in) + " " + c.option + " -o " + Q(dir_ / c.name));
    ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(magic(dir_ / c.name), c.magic) << c.name;
    EXPECT_EQ(nlohmann::json::parse(r.out)["format"], c.format) << c.name;
  }
  // A text glTF, or a format we do not write, is refused and nothing is written.
  for (const std::string& args : {" -o " + Q(dir_ / "g.gltf"), " --format obj -o " + Q(dir_ / "g.obj")}) {
    const CommandRun r = Exec(Q(in) + args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(fs::exists(dir_ / "g.gltf"));
  EXPECT_FALSE(fs::exists(dir_ / "g.obj"));
}

TEST_F(JellyMesh, RefusedBuildExitsOneAndWritesNothing) {
  const fs::path in = File("balls.json", kTwoBalls);
  const fs::path out = dir_ / "out.ply";
  // Plays an output that already exists. A refused build must leave it as it is, so the command
  // may not truncate the file before it has a mesh to write.
  File("out.ply", "keep me");
  // --cell overrides the 0.1 in the file. At 0.001 the box needs about 2,602 x 2,002 x 2,002
  // points, some ten billion.
  const CommandRun r = Exec(Q(in) + " --cell 0.001 -o " + Q(out));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Too many grid cells for building mesh ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Give a larger --cell"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MetaballSeedBase"), std::string::npos) << r.err;  // its own options, not a member
  EXPECT_TRUE(r.out.empty());
  std::ifstream kept(out);
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "keep me");
}

TEST_F(JellyMesh, BadInputExitsTwoWithAClearErrorAndNoOutput) {
  struct Case {
    const char* name;
    std::string json;  // written to in.json when not empty
    std::string args;  // {in} is the input file
    const char* errorPart;
  };
  // A valid ball, so that in the cases using it the mistake lies elsewhere.
  const std::string ball = R"({"center": [0, 0, 0], "radius": 1})";
  // The two oversized numbers fail at different stages: 1e999 is beyond a double and is refused
  // while parsing, while 1e39 fits a double but not a float, whose largest value is about 3.4e38,
  // and is refused after that. A zero cell size gives the same message whether it comes from
  // --cell or from the file.
  const Case cases[] = {
      {"missing file", "", "'/nonexistent/balls.json'", "cannot open"},
      {"bad json", "{\"balls\": [", "{in}", "not valid JSON"},
      {"no balls", "{\"cellSize\": 0.1}", "{in}", "\"balls\" must be an array"},
      {"negative radius", R"({"balls": [{"center": [0, 0, 0], "radius": -1}]})", "{in}", "radius"},
      {"short center", R"({"balls": [{"center": [0, 0], "radius": 1}]})", "{in}", "center"},
      {"text radius", R"({"balls": [{"center": [0, 0, 0], "radius": "1"}]})", "{in}", "radius"},
      {"bad colour", R"({"balls": [{"center": [0, 0, 0], "radius": 1, "color": [1, 0]}]})", "{in}", "color"},
      {"bad positions", "", "--positions '(1, 2' --radius 1", "--positions"},
      {"trailing semicolon", "", "--positions '(1, 2, 3);' --radius 1", "--positions"},
      {"empty positions", "", "--positions '' --radius 1", "invalid input positions data :"},
      {"negative --radius", "", "--positions '(1, 2, 3)' --radius -2", "--radius"},
      {"positions without radius", "", "--positions '(1, 2, 3)'", "--radius"},
      {"both inputs", "{\"balls\": [" + ball + "]}", "{in} --positions '(1, 2, 3)' --radius 1", "either"},
      {"no input", "", "", "either"},
      {"bad bounds", "{\"balls\": [" + ball + "]}", "{in} --bounds 0,0,0,1,1", "--bounds"},
      {"negative extents", "{\"balls\": [" + ball + "]}", "{in} --bounds 0,0,0,1,-1,1", "--bounds"},
      {"unknown option", "{\"balls\": [" + ball + "]}", "{in} --frobnicate", "frobnicate"},
      {"number beyond a double", R"({"balls": [{"center": [0, 0, 1e999], "radius": 1}]})", "{in}", "not valid JSON"},
      {"number beyond a float", R"({"balls": [{"center": [0, 0, 1e39], "radius": 1}]})", "{in}", "finite"},
      {"directory as input", "", "'/'", "not a regular file"},
      {"zero cell size", "{\"balls\": [" + ball + "]}", "{in} --cell 0", "cell size must be a positive finite number"},
      {"negative cell size", "{\"balls\": [" + ball + "]}", "{in} --cell -0.5",
       "cell size must be a positive finite number"},
      {"NaN cell size", "{\"balls\": [" + ball + "]}", "{in} --cell nan", "cell size must be a positive finite number"},
      {"zero cell size in the file", "{\"cellSize\": 0, \"balls\": [" + ball + "]}", "{in}",
       "cell size must be a positive finite number"},
      {"huge --auto-quality", "{\"balls\": [" + ball + "]}", "{in} --auto-quality 1e30", "above 0 to 1"},
      {"NaN --auto-quality", "{\"balls\": [" + ball + "]}", "{in} --auto-quality nan", "above 0 to 1"},
      {"zero --auto-quality", "{\"balls\": [" + ball + "]}", "{in} --auto-quality 0", "above 0 to 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args = c.args;
    // An empty json means that the case brings no input file; otherwise {in} is replaced by the
    // quoted path of the file just written.
    if (!c.json.empty()) {
      const fs::path in = File("in.json", c.json);
      const size_t at = args.find("{in}");
      if (at != std::string::npos) args.replace(at, 4, Q(in));
    }
    const fs::path out = dir_ / "never.ply";
    const CommandRun r = Exec(args + " -o " + Q(out));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(JellyMesh, FieldOverflowIsRefusedInsteadOfWritingNaN) {
  // 200 balls of one huge density add up to infinity; a second half of the opposite sign then
  // meets that infinity and gives NaN.
  for (const bool cancelling : {false, true}) {
    SCOPED_TRACE(cancelling);
    std::string balls;
    // Each density is below the float limit of about 3.4e38, so the input is accepted, but two of
    // them added, 6e38, already pass it. That is why the refusal comes from the build, with exit
    // code 1 and not 2.
    for (int i = 0; i < 200; ++i)
      balls += std::string(i ? "," : "") + R"({"center": [0, 0, 0], "radius": 1, "density": )" +
               (cancelling && i >= 100 ? "-3e38" : "3e38") + "}";
    const fs::path in = File("balls.json", "{\"balls\": [" + balls + "]}");
    const fs::path out = dir_ / "out.ply";
    const CommandRun r = Exec(Q(in) + " -o " + Q(out));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("overflows single precision"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(JellyMesh, OutputGoesThroughLinksAndNeverReplacesASpecialFile) {
  const fs::path in = File("balls.json", kTwoBalls);
  // A link to a regular file: the target is written and the link stays a link.
  const fs::path target = File("target.ply", "old");
  const fs::path link = dir_ / "link.ply";
  // The target name is relative, so it is looked up in the link's own folder and not in the folder
  // the test runs in.
  fs::create_symlink("target.ply", link);
  CommandRun r = Exec(Q(in) + " -o " + Q(link));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  // The target held just the word old, which ReadPly refuses, so reading it without an exception
  // shows that it was rewritten.
  EXPECT_NO_THROW(ReadPly(target));
  // A dangling link: its target is created.
  const fs::path dangling = dir_ / "dangling.ply";
  fs::create_symlink("made.ply", dangling);
  r = Exec(Q(in) + " -o " + Q(dangling));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "made.ply"));

  // A FIFO, a directory, and a link to a device node are refused and left as they are.
  const fs::path fifo = dir_ / "fifo.ply";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path folder = dir_ / "folder.ply";
  fs::create_directory(folder);
  const fs::path toDevice = dir_ / "null.ply";
  fs::create_symlink("/dev/null", toDevice);
  // Opening a FIFO for writing normally waits for a reader, so the kind of file has to be checked
  // before it is opened.
  for (const fs::path& p : {fifo, folder, toDevice}) {
    SCOPED_TRACE(p.string());
    r = Exec(Q(in) + " -o " + Q(p));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
  // An error message alone is not enough: moving a finished file over the output path would
  // replace the FIFO or the link, so the kinds are checked again afterwards.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(toDevice));
  // No temporary file is left anywhere.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever and
// the test would hang rather than fail.
TEST_F(JellyMesh, AFifoAsInputIsRefusedWithoutBlocking) {
  const fs::path fifo = dir_ / "balls.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const CommandRun r = Exec(Q(fifo) + " -o " + Q(dir_ / "out.ply"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}
