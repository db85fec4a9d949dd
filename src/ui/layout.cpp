// Pure layout arithmetic: placement rule, ordered relayout passes, sizing clamp
// and edge snapping. No platform header; the Win32 layer feeds it rectangles.
#include "ui/layout.h"

#include <algorithm>

#include "resources/resource.h"

// Entry 0 is the dialog's reference rectangle, filled by LayoutSetReference; the rows after it are
// controls whose rectangles stay 0 until LayoutCaptureControls reads them, and each flag bit below
// acts on its own, so the status bar both moves down and grows by the vertical delta.
LayoutEntry LayoutTable[] = {
    {0, 0, 0, 0, 0, 0},
    {IDC_STATUS, 0, 0, 0, 0, ANCHOR_GROW_WIDTH | ANCHOR_GROW_HEIGHT | ANCHOR_MOVE_Y},
    {IDC_OUTPUT_FILE, 0, 0, 0, 0, ANCHOR_GROW_WIDTH},
    {IDC_URL, 0, 0, 0, 0, ANCHOR_GROW_WIDTH},
    {IDC_DOWNLOAD_TO, 0, 0, 0, 0, ANCHOR_GROW_WIDTH},
    {IDC_INFO, 0, 0, 0, 0, ANCHOR_MOVE_Y},
    {IDC_START, 0, 0, 0, 0, ANCHOR_MOVE_X | ANCHOR_MOVE_Y},
    {IDC_EXIT, 0, 0, 0, 0, ANCHOR_MOVE_X | ANCHOR_MOVE_Y},
};

// Counts entry 0 too, so the eight rows give 8 and the control entries run from 1 to 7.
const uint16_t LayoutCount = sizeof(LayoutTable) / sizeof(LayoutTable[0]);

// Entry 0 is subtracted because runPass sorts only control entries; seven of them fill the
// seven-slot workspace exactly.
static_assert(sizeof(LayoutTable) / sizeof(LayoutTable[0]) - 1 <= LAYOUT_WORKSPACE,
              "the sort workspace must hold every control entry of the layout table");

// Zero-initialised as a global: captured is false and both last sizes are 0, which LayoutRelayout
// reads as the captured size.
LayoutState g_layout;

// Window coordinates wrap like the platform's 32-bit arithmetic instead of
// overflowing, whatever rectangle comes in.
static int32_t wrapAdd(int32_t a, int32_t b) {
    // The sum is done in unsigned arithmetic and converted back, so INT32_MAX + 1 comes out as
    // INT32_MIN rather than signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// An unsigned difference: a rectangle turned inside out, such as low 10 and high 5, gives
// 4294967291 and so counts as very large.
static uint32_t extent(int32_t low, int32_t high) {
    return static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
}

// Signed distance between two lines, as an absolute value without overflow.
static int64_t distance(int32_t a, int32_t b) {
    // Both sides are widened to 64 bits first, so INT32_MAX against INT32_MIN gives 4294967295
    // instead of overflowing.
    int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return d < 0 ? -d : d;
}

void LayoutSetReference(LayoutState* state, LayoutEntry* table, const LayoutRect* dialog) {
    table[0].left = dialog->left;
    table[0].top = dialog->top;
    table[0].right = dialog->right;
    table[0].bottom = dialog->bottom;
    state->minWidth = extent(dialog->left, dialog->right);
    state->minHeight = extent(dialog->top, dialog->bottom);
    state->captured = true;
}

// Starts from the captured rectangle, not the control's current one, so the result depends only on
// the delta: a Start button captured at left 300 with dx 50 lands at x 350 with its width
// unchanged.
LayoutMove LayoutPlace(const LayoutEntry* entry, int32_t dx, int32_t dy) {
    LayoutMove m;
    m.controlId = entry->controlId;
    m.x = entry->left;
    m.y = entry->top;
    m.width = wrapSub(entry->right, entry->left);
    m.height = wrapSub(entry->bottom, entry->top);
    if (entry->flags & ANCHOR_MOVE_X)
        m.x = wrapAdd(m.x, dx);
    if (entry->flags & ANCHOR_MOVE_Y)
        m.y = wrapAdd(m.y, dy);
    if (entry->flags & ANCHOR_GROW_WIDTH)
        m.width = wrapAdd(m.width, dx);
    if (entry->flags & ANCHOR_GROW_HEIGHT)
        m.height = wrapAdd(m.height, dy);
    return m;
}

// One pass: the control entries sorted by their captured left (or top) edge,
// far side first when growing so that a control moves away before the one
// behind it follows, near side first when shrinking.
static void runPass(const LayoutEntry* table, uint16_t controls, bool byTop, bool ascending,
                    int32_t dx, int32_t dy, LayoutMoves* moves) {
    // The caller has already clipped controls to LAYOUT_WORKSPACE, so the slots cannot overrun.
    const LayoutEntry* slot[LAYOUT_WORKSPACE];
    for (uint16_t i = 0; i < controls; i++)
        slot[i] = &table[i + 1];
    // std::sort is not stable: controls with the same captured edge may be moved in either order.
    std::sort(slot, slot + controls,
              [byTop, ascending](const LayoutEntry* a, const LayoutEntry* b) {
                  int32_t ka = byTop ? a->top : a->left;
                  int32_t kb = byTop ? b->top : b->left;
                  return ascending ? ka < kb : ka > kb;
              });
    // Two passes of at most seven controls fill at most the fourteen moves, so the bound check
    // only guards a longer table.
    for (uint16_t i = 0; i < controls && moves->count < LAYOUT_MAX_MOVES; i++)
        moves->move[moves->count++] = LayoutPlace(slot[i], dx, dy);
}

void LayoutRelayout(LayoutState* state, const LayoutEntry* table, uint16_t count, uint32_t width,
                    uint32_t height, LayoutMoves* moves) {
    // Cleared first so that a call with no size change hands back an empty list and the caller
    // moves nothing.
    moves->count = 0;
    if (count == 0)
        return;
    uint16_t controls = count - 1;
    if (controls > LAYOUT_WORKSPACE)
        controls = LAYOUT_WORKSPACE;

    uint32_t w0 = extent(table[0].left, table[0].right);
    uint32_t h0 = extent(table[0].top, table[0].bottom);
    // A zero last size, before the first relayout or after LayoutRescale, is taken as the
    // reference size, so a window still at the reference size gives no pass.
    if (state->lastWidth == 0)
        state->lastWidth = w0;
    if (state->lastHeight == 0)
        state->lastHeight = h0;

    // The width pass keeps the previous vertical delta; the height pass then
    // uses both new deltas, so every control ends where the rule puts it.
    if (width != state->lastWidth)
        runPass(table, controls, false, width < state->lastWidth, static_cast<int32_t>(width - w0),
                static_cast<int32_t>(state->lastHeight - h0), moves);
    // Stored before the height pass so that pass uses the new horizontal delta, e.g. reference 400
    // wide, now 450: dx = 50 in both passes.
    state->lastWidth = width;
    if (height != state->lastHeight)
        runPass(table, controls, true, height < state->lastHeight,
                static_cast<int32_t>(state->lastWidth - w0), static_cast<int32_t>(height - h0),
                moves);
    state->lastHeight = height;
}

// Only the dragged side moves: with minWidth 400 and a right-edge drag to left 100, right 450,
// right becomes 500 while left stays at 100.
void LayoutClampRect(uint32_t edge, LayoutRect* rect, uint32_t minWidth, uint32_t minHeight) {
    bool right = edge == SIZING_RIGHT || edge == SIZING_TOPRIGHT || edge == SIZING_BOTTOMRIGHT;
    bool left = edge == SIZING_LEFT || edge == SIZING_TOPLEFT || edge == SIZING_BOTTOMLEFT;
    bool bottom = edge == SIZING_BOTTOM || edge == SIZING_BOTTOMLEFT || edge == SIZING_BOTTOMRIGHT;
    bool top = edge == SIZING_TOP || edge == SIZING_TOPLEFT || edge == SIZING_TOPRIGHT;

    // The dragged edge stops at the minimum; the opposite edge stays.
    if (right && extent(rect->left, rect->right) < minWidth)
        rect->right = wrapAdd(rect->left, static_cast<int32_t>(minWidth));
    if (left && extent(rect->left, rect->right) < minWidth)
        rect->left = wrapSub(rect->right, static_cast<int32_t>(minWidth));
    if (bottom && extent(rect->top, rect->bottom) < minHeight)
        rect->bottom = wrapAdd(rect->top, static_cast<int32_t>(minHeight));
    if (top && extent(rect->top, rect->bottom) < minHeight)
        rect->top = wrapSub(rect->bottom, static_cast<int32_t>(minHeight));
}

LayoutSnapResult LayoutSnap(const LayoutRect* window, int32_t screenWidth, int32_t screenHeight) {
    // The size is taken before any snapping so that a window pulled onto the right or bottom line
    // keeps it.
    int32_t width = wrapSub(window->right, window->left);
    int32_t height = wrapSub(window->bottom, window->top);
    LayoutSnapResult r = {false, window->left, window->top};
    if (distance(window->left, 0) < SNAP_DISTANCE) {
        r.x = 0;
        r.move = true;
    }
    if (distance(window->top, 0) < SNAP_DISTANCE) {
        r.y = 0;
        r.move = true;
    }
    // Checked after the left and top lines so that these win.
    if (distance(screenWidth, window->right) < SNAP_DISTANCE) {
        r.x = wrapSub(screenWidth, width);
        r.move = true;
    }
    if (distance(screenHeight, window->bottom) < SNAP_DISTANCE) {
        r.y = wrapSub(screenHeight, height);
        r.move = true;
    }
    return r;
}

// One axis of LayoutFitRestored: a position and size on the line from low to high.
static void fitAxis(int32_t start, int32_t size, uint32_t minimum, int32_t low, int32_t high,
                    int32_t* outStart, int32_t* outEnd) {
    // A negative size, or one below the minimum, is replaced by the minimum before any fitting.
    int64_t length = size < 0 || static_cast<uint32_t>(size) < minimum ? minimum : size;
    // Worked in 64 bits so that a wide work area or a negative start cannot overflow the sums
    // below.
    int64_t room = static_cast<int64_t>(high) - low;
    int64_t pos = start;
    // Too long for the area: the area's length is used, but never less than the minimum, e.g. area
    // 0..1000, minimum 400, size 1200 gives 0..1000.
    if (length > room) {
        length = std::max<int64_t>(room, minimum);
        pos = low;
    } else {
        // It fits: the start is pulled inside, e.g. area 0..1000, start 800, length 300 gives
        // 700..1000.
        pos = std::min<int64_t>(std::max<int64_t>(pos, low), high - length);
    }
    *outStart = static_cast<int32_t>(pos);
    *outEnd = wrapAdd(static_cast<int32_t>(pos), static_cast<int32_t>(length));
}

LayoutRect LayoutFitRestored(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t minWidth,
                             uint32_t minHeight, const LayoutRect* workArea) {
    LayoutRect r;
    fitAxis(x, width, minWidth, workArea->left, workArea->right, &r.left, &r.right);
    fitAxis(y, height, minHeight, workArea->top, workArea->bottom, &r.top, &r.bottom);
    return r;
}

int32_t LayoutScale(int32_t value, uint32_t from, uint32_t to) {
    if (from == 0 || to == 0)
        return value;
    // Rounding example, 15 from 96 to 144: 2160 + 48 = 2208, / 96 = 23; for -15 the half is
    // subtracted and division truncates toward zero, giving -23.
    int64_t product = static_cast<int64_t>(value) * to;
    int64_t half = from / 2;
    int64_t scaled = (product >= 0 ? product + half : product - half) / static_cast<int64_t>(from);
    // Results beyond the 32-bit range are pinned to INT32_MIN or INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(scaled, INT32_MIN), INT32_MAX));
}

void LayoutRescale(LayoutState* state, LayoutEntry* table, const LayoutEntry* base, uint16_t count,
                   uint32_t from, uint32_t to, uint32_t width, uint32_t height) {
    if (count == 0)
        return;
    for (uint16_t i = 1; i < count; i++) {
        // Each control is scaled from base rather than from the table itself, so repeated DPI
        // changes do not pile up rounding.
        table[i].left = LayoutScale(base[i].left, from, to);
        table[i].top = LayoutScale(base[i].top, from, to);
        table[i].right = LayoutScale(base[i].right, from, to);
        table[i].bottom = LayoutScale(base[i].bottom, from, to);
    }
    LayoutRect dialog = {table[0].left, table[0].top,
                         wrapAdd(table[0].left, static_cast<int32_t>(width)),
                         wrapAdd(table[0].top, static_cast<int32_t>(height))};
    LayoutSetReference(state, table, &dialog);
    // Zeroing makes the next LayoutRelayout take the new reference size as the previous size.
    state->lastWidth = state->lastHeight = 0;
}
