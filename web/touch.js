// A touch screen's gestures on an element: a tap, a swipe left or right, and a long press,
// each told once it is certain. A mouse makes none of them: its clicks are the page's own.
// The page (page.js) makes one as frantGestures(element, { tap, swipe, hold }).
'use strict';

window.frantGestures = (() => {
  const HOLD_MS = 500;   // pressed this long without moving: a long press
  const SLOP_PX = 12;    // moving less than this is still a tap or a press
  const SWIPE_PX = 48;   // a swipe goes at least this far sideways,
  const SIDEWAYS = 1.5;  // and this many times as far as up or down

  return (element, on) => {
    let touch = null;  // the finger down: where it began, its long press's timer
    const forget = () => {
      if (touch) clearTimeout(touch.timer);
      touch = null;
    };
    element.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' || !e.isPrimary || (on.ignore && on.ignore(e.target))) return;
      forget();
      touch = { id: e.pointerId, x: e.clientX, y: e.clientY, held: false, moved: false };
      touch.timer = setTimeout(() => {
        touch.held = true;
        on.hold();
      }, HOLD_MS);
    });
    element.addEventListener('pointermove', (e) => {
      if (!touch || e.pointerId !== touch.id || touch.moved) return;
      if (Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > SLOP_PX) {
        touch.moved = true;
        clearTimeout(touch.timer);
      }
    });
    element.addEventListener('pointerup', (e) => {
      if (!touch || e.pointerId !== touch.id) return;
      const { x, y, held } = touch;
      forget();
      if (held) return;
      const dx = e.clientX - x;
      const dy = e.clientY - y;
      if (Math.abs(dx) >= SWIPE_PX && Math.abs(dx) >= SIDEWAYS * Math.abs(dy)) {
        on.swipe(dx < 0 ? 'left' : 'right');
      } else if (Math.hypot(dx, dy) <= SLOP_PX) {
        on.tap();
      }
    });
    element.addEventListener('pointercancel', (e) => {
      if (touch && e.pointerId === touch.id) forget();
    });
    // A long press would open the browser's menu for the picture; a mouse's still does.
    element.addEventListener('contextmenu', (e) => {
      if (touch) e.preventDefault();
    });
  };
})();
