// Filling and painting the grid: a 100-row grid beside a 1,000,000-row grid, at the top
// and scrolled to the middle. Filling a million rows into the grid window is to take at
// most a second; its reference is the same rows filled into a grid that has no window
// (its data model alone). Painting touches only the rows on screen, so all three should
// cost the same. Each paint figure is the mean of many paints, both through the window's
// own WM_PAINT (off-screen bitmap and copy) and straight into a memory DC, as the median
// of seven rounds.
// Run from the program directory (Framework.dll): grid_paint_bench [paints]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/win32/cx_grid_base.h"
#include "framework/gdi.h"
#include "framework/window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
    std::snprintf(text, sizeof text, "%d", i + 1);
    grid.SetCellText(row, 0, text);
    std::snprintf(text, sizeof text, "IF26%02d", i % 12 + 1);
    grid.SetCellText(row, 1, text);
    grid.SetCellText(row, 2, i % 2 ? "买入" : "卖出");
    std::snprintf(text, sizeof text, "%d.%02d", 3500 + i % 997, i % 100);
    grid.SetCellText(row, 3, text);
    std::snprintf(text, sizeof text, "%d", i % 50 + 1);
    grid.SetCellText(row, 4, text);
    grid.SetCellText(row, 5, "是", kCxCellCheckBox);
    grid.SetCellValue(row, 5, i % 2);
    grid.SetCellText(row, 6, "委托已成交，等待下一笔", i % 5 == 0 ? kCxCellEdit : kCxCellText);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    grid.SetCellText(row, 7, text);
  }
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
    CxGridBase model;  // never created: no window, nothing to repaint
    const auto start = Clock::now();
    Fill(model, 1000000);
    std::printf("model fill of %d rows %.2f s\n", 1000000, Seconds(Clock::now() - start));
  }
  const Case cases[] = {{"100 rows, top", 100, 0},
                        {"1000000 rows, top", 1000000, 0},
                        {"1000000 rows, row 500000 on top", 1000000, 500000}};
  std::printf("%-34s %12s %14s %14s %10s\n", "grid", "fill s", "WM_PAINT us", "PaintArea us",
              "rows shown");
  for (const Case& c : cases) {
    CxGridBase grid;
    grid.Create(16, 1, RECT{0, 0, kWidth, kHeight}, &frame, 100);
    const auto start = Clock::now();
    Fill(grid, c.rows);
    const double fill = Seconds(Clock::now() - start);
    grid.SetTopRow(c.top);
    grid.SetCurrentRow(c.top + 3);
    const Figures f = Measure(grid, paints);
    std::printf("%-34s %12.2f %14.1f %14.1f %10d\n", c.name, fill, f.windowPaint, f.memoryPaint,
                grid.GetVisibleRowCount());
    std::fflush(stdout);
  }
  return 0;
}
