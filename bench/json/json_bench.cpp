// Times sorvane against RapidJSON, cJSON and simdjson on the benchmark files
// (trailing blanks removed: the format allows nothing after the document) and
// prints Markdown tables: medians and MB/s (input bytes / time), then loads
// in a row as a plain program makes them, then each document's DOM heap and
// the peak resident memory of a process that loads only that document, then
// saving and loading one generated document in each text encoding, then the
// targets.
//
//   bench_json [--data DIR] [--seconds S]     the whole benchmark
//   bench_json --encodings [--seconds S]      only the encodings table
//   bench_json --memory TOOL FILE             one load in this process; prints
//                                             "heap <bytes> rss <KiB>"
#include <malloc.h>
#include <sorvane.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <string>
#include <vector>

#include "sorvane/formats/json_reader.h"
#include "sorvane/formats/json_writer.h"

namespace {

const char* const files[] = {"canada", "citm_catalog", "twitter"};
const char* const tools[] = {"sorvane", "RapidJSON", "cJSON", "simdjson"};
// yyjson's parse speed on this machine (MB/s), not in Debian: the parse
// target is half of it.
const std::map<std::string, double> yyjson_parse = {{"canada", 1087}, {"citm_catalog", 2952}, {"twitter", 2992}};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the peers' "read" step does: the whole file into memory with stdio.
std::string slurp(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    text.resize(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(text.data(), 1, text.size(), f) != text.size()) text.clear();
    std::fclose(f);
  }
  return text;
}

void write_out(const std::string& path, const char* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) throw std::runtime_error("write failed");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct timing {
  std::string file, operation, tool;
  double seconds;
  std::size_t bytes;
  double mb_per_s() const { return bytes / seconds / 1e6; }
};

const char* verdict(bool met) { return met ? "met" : "missed"; }

// One timed operation; after() (untimed) cleans up behind each run.
struct bench_case {
  bench_case(const char* op, const char* by, std::function<void()> run, std::function<void()> then)
      : operation(op), tool(by), body(std::move(run)), after(std::move(then)) {}
  const char* operation;
  const char* tool;
  std::function<void()> body, after;
  std::vector<double> times;
};

// The cases take turns run by run, so a change in the machine's load falls on
// all of them alike; at least 7 rounds, more while the budget lasts.
void run_rounds(std::vector<bench_case>& cases, double budget) {
  const auto begin = std::chrono::steady_clock::now();
  for (int round = 0; round < 7 || (seconds_since(begin) < budget * cases.size() && round < 101); ++round)
    for (bench_case& c : cases) {
      const auto start = std::chrono::steady_clock::now();
      c.body();
      c.times.push_back(seconds_since(start));
      if (c.after) c.after();
    }
}

// RapidJSON's writing: serialise with Writer, then fwrite and fclose.
template <typename Writer>
void rapid_write(const rapidjson::Document& doc, const std::string& out) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  doc.Accept(writer);
  write_out(out, buffer.GetString(), buffer.GetSize());
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void time_file(const std::string& name, const std::string& path, const std::string& out_dir, double budget,
               std::vector<timing>& results) {
  const std::string text = read_file(path);
  const std::size_t n = text.size();
  const std::string out = out_dir + "/" + name + ".out.json";
  std::vector<bench_case> cases;

  // sorvane: parse from memory (internal entry), load, save.
  sorvane::_sorvane_intern::node_ptr_t tree;
  cases.emplace_back("parse", "sorvane", [&] { tree = sorvane::_sorvane_intern::parse_json(text.data(), text.data() + n); },
                   [&] { tree.reset(); });
  sorvane_node* loaded = nullptr;
  cases.emplace_back("read + parse", "sorvane", [&] { loaded = sorvane_load(path.c_str()); },
                   [&] { sorvane_destroy(loaded); });
  sorvane_node* doc = sorvane_load(path.c_str());
  if (!doc) throw std::runtime_error(name + ": sorvane_load failed");
  // The destroy of a loaded document; the next one is loaded untimed.
  sorvane_node* victim = sorvane_load(path.c_str());
  cases.emplace_back("destroy", "sorvane", [&] { sorvane_destroy(victim); },
                     [&] { victim = sorvane_load(path.c_str()); });
  cases.emplace_back("write compact", "sorvane", [&] { sorvane_save(doc, out.c_str(), 1, 1); }, nullptr);
  cases.emplace_back("write indented", "sorvane", [&] { sorvane_save(doc, out.c_str(), 1, 0); }, nullptr);
  // The text alone, into memory: a save without the file (internal entry).
  const sorvane::_sorvane_intern::node_ptr_t serial_tree = sorvane::_sorvane_intern::parse_json(text.data(), text.data() + n);
  cases.emplace_back("serialize compact", "sorvane", [&] {
                     std::string s;
                     sorvane::_sorvane_intern::write_node(s, serial_tree.get(), true, 0);
                   }, nullptr);

  // RapidJSON (default flags).
  rapidjson::Document rapid_parsed, rapid_doc;
  auto rapid_reset = [&] { rapidjson::Document().Swap(rapid_parsed); };
  cases.emplace_back("parse", "RapidJSON", [&] { rapid_parsed.Parse(text.data(), n); }, rapid_reset);
  cases.emplace_back("read + parse", "RapidJSON", [&] {
                     const std::string t = slurp(path);
                     rapid_parsed.Parse(t.data(), t.size());
                   }, rapid_reset);
  rapid_doc.Parse(text.data(), n);
  cases.emplace_back("write compact", "RapidJSON",
                     [&] { rapid_write<rapidjson::Writer<rapidjson::StringBuffer>>(rapid_doc, out); }, nullptr);
  cases.emplace_back("write indented", "RapidJSON",
                     [&] { rapid_write<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(rapid_doc, out); }, nullptr);
  cases.emplace_back("serialize compact", "RapidJSON", [&] {
                     rapidjson::StringBuffer buffer;
                     rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                     rapid_doc.Accept(writer);
                   }, nullptr);

  // cJSON.
  cJSON* cjson_parsed = nullptr;
  auto cjson_reset = [&] { cJSON_Delete(cjson_parsed); };
  cases.emplace_back("parse", "cJSON", [&] { cjson_parsed = cJSON_ParseWithLength(text.data(), n); }, cjson_reset);
  cases.emplace_back("read + parse", "cJSON", [&] {
                     const std::string t = slurp(path);
                     cjson_parsed = cJSON_ParseWithLength(t.data(), t.size());
                   }, cjson_reset);
  cJSON* cjson_doc = cJSON_ParseWithLength(text.data(), n);
  auto cjson_write = [&](char* printed) {
    write_out(out, printed, std::strlen(printed));
    cJSON_free(printed);
  };
  cases.emplace_back("write compact", "cJSON", [&] { cjson_write(cJSON_PrintUnformatted(cjson_doc)); }, nullptr);
  cases.emplace_back("write indented", "cJSON", [&] { cjson_write(cJSON_Print(cjson_doc)); }, nullptr);

  // simdjson (its DOM; this version has no indented writer).
  simdjson::dom::parser parser, write_parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element parsed;
  cases.emplace_back("parse", "simdjson", [&] { parsed = parser.parse(padded).value(); }, nullptr);
  cases.emplace_back("read + parse", "simdjson",
                   [&] { parsed = parser.parse(simdjson::padded_string::load(path).value()).value(); }, nullptr);
  const simdjson::dom::element simd_doc = write_parser.parse(padded).value();
  cases.emplace_back("write compact", "simdjson", [&] {
                     const std::string s = simdjson::to_string(simd_doc);
                     write_out(out, s.data(), s.size());
                   }, nullptr);

  run_rounds(cases, budget);
  for (const bench_case& c : cases) {
    results.push_back({name, c.operation, c.tool, median(c.times), n});
    std::fprintf(stderr, "  %-13s %-15s %-9s %9.3f ms (%zu runs)\n", name.c_str(), c.operation, c.tool,
                 results.back().seconds * 1e3, c.times.size());
  }
  sorvane_destroy(doc);
  sorvane_destroy(victim);
  cJSON_Delete(cjson_doc);
}

// Loads as a plain program makes them: one library loads and drops the same
// file again and again with nothing else in between, so it reuses its own
// memory (the rounds above hand each library memory the others just used).
// Blocks of ten loads alternate between sorvane and RapidJSON (read + parse;
// its document and text are freed untimed); the figures are median seconds.
struct in_a_row {
  double sorvane = 0, rapid = 0;
};

in_a_row time_loads_in_a_row(const std::string& path, double budget) {
  constexpr int block = 10;
  std::vector<double> ours, theirs;
  const auto begin = std::chrono::steady_clock::now();
  for (int round = 0; round < 5 || (seconds_since(begin) < 2 * budget && round < 100); ++round) {
    for (int i = 0; i < block; ++i) {
      const auto start = std::chrono::steady_clock::now();
      sorvane_node* doc = sorvane_load(path.c_str());
      ours.push_back(seconds_since(start));
      if (!doc) throw std::runtime_error(path + ": sorvane_load failed");
      sorvane_destroy(doc);
    }
    for (int i = 0; i < block; ++i) {
      rapidjson::Document doc;
      std::string text;
      const auto start = std::chrono::steady_clock::now();
      text = slurp(path);
      doc.Parse(text.data(), text.size());
      theirs.push_back(seconds_since(start));
    }
  }
  return {median(ours), median(theirs)};
}

// Costs that grow with the count of items, through the C interface: a
// sibling walk over one list's children (and the walk by index beside it),
// and freeing returned texts newest first. Median of several runs, seconds.
struct scale_figure {
  const char* what;
  unsigned count;
  double seconds;
};

std::vector<scale_figure> time_scale() {
  constexpr unsigned children = 200000, texts = 100000, runs = 5;
  sorvane_node* root = sorvane_create_root();
  for (unsigned i = 0; i < children; ++i) sorvane_node_add_integer(root, "", i, 0);
  std::vector<double> walk, by_index, frees;
  std::vector<char*> buffers(texts);
  for (unsigned run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    unsigned seen = 0;
    for (sorvane_node* n = sorvane_node_first_child(root); n; n = sorvane_node_next_sibling(n)) ++seen;
    walk.push_back(seconds_since(start));
    start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < children; ++i) seen -= sorvane_node_at(root, i) ? 1 : 0;
    by_index.push_back(seconds_since(start));
    if (seen != 0) throw std::runtime_error("sibling walk and index walk disagree");
    char* text = nullptr;
    for (char*& b : buffers) b = sorvane_node_get_string(root, &text, "text");
    start = std::chrono::steady_clock::now();
    for (auto b = buffers.rbegin(); b != buffers.rend(); ++b) sorvane_free(*b);
    frees.push_back(seconds_since(start));
  }
  sorvane_destroy(root);
  return {{"sibling walk (first_child, next_sibling)", children, median(walk)},
          {"walk by index (node_at)", children, median(by_index)},
          {"frees of returned texts, newest first", texts, median(frees)}};
}

// Bytes in use on the heap, large blocks (mapped on their own) included.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One document loaded in this process: its DOM heap and the process's peak RSS.
int measure_memory(const std::string& tool, const std::string& path) {
  const std::size_t before = heap_in_use();
  std::size_t heap = 0;
  // The objects stay alive until the figures are taken.
  sorvane_node* sorvane_doc = nullptr;
  cJSON* cjson_doc = nullptr;
  rapidjson::Document rapid_doc;
  simdjson::dom::parser parser;
  if (tool == "sorvane") {
    sorvane_doc = sorvane_load(path.c_str());
  } else if (tool == "cJSON") {
    const std::string t = slurp(path);
    cjson_doc = cJSON_ParseWithLength(t.data(), t.size());
  } else if (tool == "RapidJSON") {
    const std::string t = slurp(path);
    rapid_doc.Parse(t.data(), t.size());
  } else if (tool == "simdjson") {
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(simdjson::padded_string::load(path).value()).get(root);
    if (error) return 1;
  }
  heap = heap_in_use() - before;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("heap %zu rss %ld\n", heap, usage.ru_maxrss);
  (void)sorvane_doc;
  (void)cjson_doc;
  return 0;
}

struct memory {
  double heap_mib = 0, rss_mib = 0;
};

memory measure_in_child(const std::string& tool, const std::string& path) {
  const std::string command =
      "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --memory " + tool + " '" + path + "'";
  memory m;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::size_t heap = 0;
    long rss = 0;
    if (std::fscanf(p, "heap %zu rss %ld", &heap, &rss) == 2) m = {heap / 1048576.0, rss / 1024.0};
    pclose(p);
  }
  return m;
}

// About 20 MB (as compact UTF-8) of strings mixing ASCII runs with Latin-1,
// CJK and astral characters, saved and loaded in every text encoding. The
// target: save + load in each encoding within 3 x UTF-8's.
void time_encodings(const std::string& work, double budget) {
  static const char* const words[] = {"record", "\u00c6r\u00f8 Gr\u00fc\u00dfe", "value 12345", "\u6f22\u5b57\u304b\u306a",
                                      "plain ASCII text of a longer run", "\U0001F600 ok", "a+b-c", "caf\u00e9"};
  sorvane_node* doc = sorvane_create_root();
  sorvane_node* items = sorvane_node_add_array(doc, "items");
  std::size_t bytes = 0;
  std::string s;
  for (unsigned i = 0; bytes < 20'000'000; ++i) {
    s.clear();
    for (unsigned k = 0; k < 6; ++k) {
      s += words[(i * 7 + k * 3) % (sizeof words / sizeof words[0])];
      s += ' ';
    }
    s += std::to_string(i);
    sorvane_node_add_string(items, "", s.c_str());
    bytes += s.size() + 3;
  }
  const struct {
    const char* name;
    int number;
  } encodings[] = {{"UTF-8", SORVANE_ENCODING_UTF8},
                   {"UTF-16LE", SORVANE_ENCODING_UTF16LE},
                   {"UTF-16BE", SORVANE_ENCODING_UTF16BE},
                   {"UTF-7", SORVANE_ENCODING_UTF7}};
  std::vector<bench_case> cases;
  std::vector<std::string> paths;
  sorvane_node* loaded = nullptr;
  for (const auto& e : encodings) paths.push_back(work + "/encoding-" + e.name + ".json");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Loads read a file written once; saves replace another one, so no load
    // meets a file still being written back.
    const std::string& path = paths[i];
    const std::string saved = path + ".saved";
    const int number = encodings[i].number;
    sorvane_save(doc, path.c_str(), number, 1);
    if (sorvane_last_error() != 0) throw std::runtime_error(path + ": sorvane_save failed");
    cases.emplace_back("save", encodings[i].name, [doc, saved, number] { sorvane_save(doc, saved.c_str(), number, 1); },
                       nullptr);
    cases.emplace_back("load", encodings[i].name, [&loaded, path] { loaded = sorvane_load(path.c_str()); },
                       [&loaded] {
                         if (!loaded) throw std::runtime_error("sorvane_load failed");
                         sorvane_destroy(loaded);
                       });
  }
  run_rounds(cases, budget);
  std::printf("\n### Encodings (%.1f MB as compact UTF-8; median seconds)\n\n"
              "| encoding | file MB | save | load | save + load | x UTF-8 | target <= 3 |\n"
              "|---|---:|---:|---:|---:|---:|---|\n",
              std::filesystem::file_size(paths[0]) / 1e6);
  const double utf8 = median(cases[0].times) + median(cases[1].times);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const double save = median(cases[2 * i].times), load = median(cases[2 * i + 1].times);
    std::printf("| %s | %.1f | %.3f | %.3f | %.3f | %.2f | %s |\n", encodings[i].name,
                std::filesystem::file_size(paths[i]) / 1e6, save, load, save + load, (save + load) / utf8,
                verdict(save + load <= 3 * utf8));
  }
  std::fflush(stdout);
  sorvane_destroy(doc);
}

double find(const std::vector<timing>& results, const std::string& file, const std::string& op, const std::string& tool) {
  for (const timing& t : results)
    if (t.file == file && t.operation == op && t.tool == tool) return t.mb_per_s();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = DEFAULT_JSON_DATA_DIR;
  double budget = 1.0;
  bool only_encodings = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--memory" && i + 2 < argc) return measure_memory(argv[i + 1], argv[i + 2]);
    if (arg == "--encodings") only_encodings = true;
    else if (arg == "--data" && i + 1 < argc) data = argv[++i];
    else if (arg == "--seconds" && i + 1 < argc) budget = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: %s [--encodings] [--data DIR] [--seconds S] | --memory TOOL FILE\n", argv[0]);
      return 2;
    }
  }

  char dir_template[] = "/tmp/json-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string work = dir_template;
  if (only_encodings) {
    time_encodings(work, budget);
    std::filesystem::remove_all(work);
    return 0;
  }
  std::vector<timing> results;
  std::map<std::string, std::string> copies;
  for (const char* name : files) {
    std::string text = read_file(data + "/" + name + ".json");
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    copies[name] = work + "/" + name + ".json";
    write_out(copies[name], text.data(), text.size());
    time_file(name, copies[name], work, budget, results);
  }

  std::printf("### Speed (MB/s = input bytes / median time)\n\n| file | operation |");
  for (const char* tool : tools) std::printf(" %s |", tool);
  std::printf("\n|---|---|---:|---:|---:|---:|\n");
  for (const char* name : files)
    for (const char* op : {"parse", "read + parse", "destroy", "write compact", "write indented", "serialize compact"}) {
      std::printf("| %s | %s |", name, op);
      for (const char* tool : tools) {
        const double v = find(results, name, op, tool);
        if (v > 0) std::printf(" %.0f |", v);
        else std::printf(" n/a |");
      }
      std::printf("\n");
    }

  std::printf("\n### Loads in a row, as a plain program makes them (MB/s)\n\n| file | sorvane | RapidJSON read + parse | "
              "x RapidJSON |\n|---|---:|---:|---:|\n");
  std::map<std::string, in_a_row> rows;
  for (const char* name : files) {
    const in_a_row r = rows[name] = time_loads_in_a_row(copies[name], budget);
    const double mb = std::filesystem::file_size(copies[name]) / 1e6;
    std::printf("| %s | %.0f | %.0f | %.2f |\n", name, mb / r.sorvane, mb / r.rapid, r.rapid / r.sorvane);
  }

  std::printf("\n### Costs that grow with the count (seconds, median of 5)\n\n| operation | count | seconds |\n"
              "|---|---:|---:|\n");
  for (const scale_figure& f : time_scale()) std::printf("| %s | %u | %.4f |\n", f.what, f.count, f.seconds);

  std::printf("\n### Memory of one loaded document (MiB)\n\n| file | size | tool | DOM heap | peak RSS |\n"
              "|---|---:|---|---:|---:|\n");
  std::map<std::string, std::map<std::string, memory>> mem;
  const memory baseline = measure_in_child("none", copies["twitter"]);
  for (const char* name : files) {
    const double size_mib = std::filesystem::file_size(copies[name]) / 1048576.0;
    for (const char* tool : tools) {
      mem[name][tool] = measure_in_child(tool, copies[name]);
      std::printf("| %s | %.1f | %s | %.1f | %.1f |\n", name, size_mib, tool, mem[name][tool].heap_mib,
                  mem[name][tool].rss_mib);
    }
  }
  std::printf("| (none) | | baseline | | %.1f |\n", baseline.rss_mib);
  time_encodings(work, budget);

  std::printf("\n### Targets\n\n| file | target | sorvane | bound | verdict |\n|---|---|---:|---:|---|\n");
  for (const char* name : files) {
    const double parse = find(results, name, "parse", "sorvane");
    const double parse_bound = std::max(find(results, name, "parse", "RapidJSON"), yyjson_parse.at(name) / 2);
    std::printf("| %s | parse >= RapidJSON and yyjson/2 (MB/s) | %.0f | %.0f | %s |\n", name, parse, parse_bound,
                verdict(parse >= parse_bound));
    const double load = find(results, name, "read + parse", "sorvane");
    const double load_bound = find(results, name, "read + parse", "RapidJSON");
    std::printf("| %s | load >= RapidJSON read + parse (MB/s) | %.0f | %.0f | %s |\n", name, load, load_bound,
                verdict(load >= load_bound));
    const double mb = std::filesystem::file_size(copies[name]) / 1e6;
    std::printf("| %s | loads in a row >= RapidJSON read + parse (MB/s) | %.0f | %.0f | %s |\n", name,
                mb / rows[name].sorvane, mb / rows[name].rapid, verdict(rows[name].sorvane <= rows[name].rapid));
    for (const char* op : {"write compact", "write indented"}) {
      const double save = find(results, name, op, "sorvane");
      const double bound = find(results, name, op, "RapidJSON");
      std::printf("| %s | save (%s) >= RapidJSON (MB/s) | %.0f | %.0f | %s |\n", name, op + 6, save, bound,
                  verdict(save >= bound));
    }
    const memory& s = mem[name]["sorvane"];
    const double heap_bound = 1.5 * mem[name]["cJSON"].heap_mib;
    std::printf("| %s | DOM heap <= 1.5 x cJSON (MiB) | %.1f | %.1f | %s |\n", name, s.heap_mib, heap_bound,
                verdict(s.heap_mib <= heap_bound));
    const double rss_bound = baseline.rss_mib + s.heap_mib + 2 * std::filesystem::file_size(copies[name]) / 1048576.0;
    std::printf("| %s | peak RSS <= baseline + DOM + 2 x file (MiB) | %.1f | %.1f | %s |\n", name, s.rss_mib,
                rss_bound, verdict(s.rss_mib <= rss_bound));
  }
  std::filesystem::remove_all(work);
  return 0;
}
