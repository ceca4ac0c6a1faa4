// Filling and painting the grid: a 100-row grid beside a 1,000,000-row grid, at the top
// and scrolled to the middle. Filling a million rows into the grid window is to take at
// most a second; its reference is the same rows filled into a grid that has no window
// (its data model alone). Painting touches only the rows on screen, so all three should
// cost the same. Each paint figure is the mean of many paints, both through the window's
// own WM_PAINT (off-screen bitmap and copy) and straight into a memory DC, as the median
// of seven rounds. Each million-row fill figure is the median of three fills.
// Run from the program directory (Framework.dll): grid_paint_bench [paints]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/win32/cx_grid_base.h"
#include "framework/gdi.h"
#include "framework/window.h"

namespace {

constexpr int kWidth = 800;
// A million-row fill is timed this often and its median reported: most of its time is the
// first store to each fresh page, whose cost varies from run to run on a virtual machine.
constexpr int kFillRounds = 3;
constexpr int kHeight = 600;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Writes value with at least `digits` digits (zero-padded) at out and returns the end.
// The fill makes five texts a row: snprintf would take a tenth of the fill's time, which
// is the caller's and not the grid's.
char* PutNumber(char* out, unsigned value, int digits = 1) {
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || n < digits);
  while (n > 0) *out++ = reversed[--n];
  *out = '\0';
  return out;
}

void Fill(CxGridBase& grid, int rows) {
  grid.AddColumn("序号", 12, 1, 70, 'N', 0);
  grid.AddColumn("合约", 16, 0, 90, 'C', 0);
  grid.AddColumn("买卖", 8, 0, 60, 'C', 0);
  grid.AddColumn("价格", 16, 1, 90, 'N', 2);
  grid.AddColumn("数量", 12, 1, 70, 'N', 0);
  grid.AddColumn("选中", 8, 0, 70, 'C', 0);
  grid.AddColumn("备注", 32, 0, 200, 'C', 0);
  grid.AddColumn("时间", 16, 0, 100, 'C', 0);
  char text[64];
  for (int i = 0; i < rows; ++i) {
    const int row = grid.AddRow(i);
    const unsigned u = static_cast<unsigned>(i);
    PutNumber(text, u + 1);  // "%d"
    grid.SetCellText(row, 0, text);
    std::memcpy(text, "IF26", 4);
    PutNumber(text + 4, u % 12 + 1, 2);  // "IF26%02d"
    grid.SetCellText(row, 1, text);
    grid.SetCellText(row, 2, i % 2 ? "买入" : "卖出");
    char* end = PutNumber(text, 3500 + u % 997);  // "%d.%02d"
    *end++ = '.';
    PutNumber(end, u % 100, 2);
    grid.SetCellText(row, 3, text);
    PutNumber(text, u % 50 + 1);
    grid.SetCellText(row, 4, text);
    grid.SetCellText(row, 5, "是", kCxCellCheckBox);
    grid.SetCellValue(row, 5, i % 2);
    grid.SetCellText(row, 6, "委托已成交，等待下一笔", i % 5 == 0 ? kCxCellEdit : kCxCellText);
    end = PutNumber(text, u / 3600 % 24, 2);  // "%02d:%02d:%02d"
    *end++ = ':';
    end = PutNumber(end, u / 60 % 60, 2);
    *end++ = ':';
    PutNumber(end, u % 60, 2);
    grid.SetCellText(row, 7, text);
  }
}

// The rows stay what they were when snprintf made their texts: a few rows are read back.
bool SameTextsAsPrintf(const CxGridBase& grid) {
  for (int i : {0, 9, 11, 99, 3599, 12345, 86399, 999999}) {
    if (i >= grid.GetRecordCount()) continue;
    char expected[5][32];
    std::snprintf(expected[0], sizeof expected[0], "%d", i + 1);
    std::snprintf(expected[1], sizeof expected[1], "IF26%02d", i % 12 + 1);
    std::snprintf(expected[2], sizeof expected[2], "%d.%02d", 3500 + i % 997, i % 100);
    std::snprintf(expected[3], sizeof expected[3], "%d", i % 50 + 1);
    std::snprintf(expected[4], sizeof expected[4], "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    const int keys[5] = {0, 1, 3, 4, 7};
    for (int k = 0; k < 5; ++k) {
      char text[64] = {};
      grid.GetCellText(i, keys[k], text, sizeof text);
      if (std::strcmp(text, expected[k]) != 0) {
        std::fprintf(stderr, "row %d field %d: \"%s\", not \"%s\"\n", i, keys[k], text, expected[k]);
        return false;
      }
    }
  }
  return true;
}

struct Figures {
  double windowPaint;  // microseconds per WM_PAINT of the whole client area
  double memoryPaint;  // microseconds per PaintArea into a memory DC
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Seven rounds of `paints` paints each; the median round is reported, so that a round
// disturbed by the X server or the other processes of the machine does not decide it.
Figures Measure(CxGridBase& grid, int paints) {
  constexpr int kRounds = 7;
  RECT client;
  ::GetClientRect(grid.Handle(), &client);
  // Warm up once (fonts, glyph caches).
  ::RedrawWindow(grid.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC screen = ::GetDC(grid.Handle());
  fw::MemoryDC memory(screen, client.right, client.bottom);
  ::ReleaseDC(grid.Handle(), screen);
  std::vector<double> window, direct;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < paints; ++i)
      ::RedrawWindow(grid.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    window.push_back(Seconds(Clock::now() - start) * 1e6 / paints);
    start = Clock::now();
    for (int i = 0; i < paints; ++i) grid.PaintArea(memory, client);
    direct.push_back(Seconds(Clock::now() - start) * 1e6 / paints);
  }
  return Figures{Median(window), Median(direct)};
}

}  // namespace

int main(int argc, char** argv) {
  const int paints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  fw::Window frame;
  if (!frame.Create(nullptr, "grid paint bench", WS_POPUP | WS_VISIBLE,
                    RECT{0, 0, kWidth + 40, kHeight + 40}, nullptr)) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  struct Case {
    const char* name;
    int rows;
    int top;
  };
  {
    std::vector<double> fills;
    for (int round = 0; round < kFillRounds; ++round) {
      CxGridBase model;  // never created: no window, nothing to repaint
      const auto start = Clock::now();
      Fill(model, 1000000);
      fills.push_back(Seconds(Clock::now() - start));
      if (round == 0 && !SameTextsAsPrintf(model)) return 1;
    }
    std::printf("model fill of %d rows %.2f s\n", 1000000, Median(fills));
  }
  const Case cases[] = {{"100 rows, top", 100, 0},
                        {"1000000 rows, top", 1000000, 0},
                        {"1000000 rows, row 500000 on top", 1000000, 500000}};
  std::printf("%-34s %12s %14s %14s %10s\n", "grid", "fill s", "WM_PAINT us", "PaintArea us",
              "rows shown");
  for (const Case& c : cases) {
    const int rounds = c.rows >= 1000000 ? kFillRounds : 1;
    std::vector<double> fills;
    for (int round = 0; round < rounds; ++round) {
      CxGridBase grid;
      grid.Create(16, 1, RECT{0, 0, kWidth, kHeight}, &frame, 100);
      const auto start = Clock::now();
      Fill(grid, c.rows);
      fills.push_back(Seconds(Clock::now() - start));
      if (round + 1 < rounds) continue;
      grid.SetTopRow(c.top);
      grid.SetCurrentRow(c.top + 3);
      const Figures f = Measure(grid, paints);
      std::printf("%-34s %12.2f %14.1f %14.1f %10d\n", c.name, Median(fills), f.windowPaint,
                  f.memoryPaint, grid.GetVisibleRowCount());
      std::fflush(stdout);
    }
  }
  return 0;
}
