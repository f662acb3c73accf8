#!/usr/bin/env bash
# A private X display with a window manager, for the tests where focus and keyboard
# mnemonics matter (a window manager decides which window is active, as on a desktop).
#
#   x_session.sh start DIR   starts Xvfb on a free display and openbox on it, waits until
#                            both are ready and writes the display (":N") to DIR/display
#   x_session.sh stop DIR    stops what `start` started and removes DIR/display
#
# The processes are recorded in DIR; a session left behind by an interrupted run is
# stopped before a new one starts.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

stop_session() {
  rm -f "$dir/display"
  for name in openbox xvfb; do
    if [ -f "$dir/$name.pid" ]; then
      pid=$(cat "$dir/$name.pid")
      # only our own process: the pid file is ours and the process still runs that program
      if kill -0 "$pid" 2>/dev/null && grep -qi "$name" "/proc/$pid/comm" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
      fi
      rm -f "$dir/$name.pid"
    fi
  done
}

case "$cmd" in
stop)
  stop_session
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "x_session: $tool is missing (scripts/install_deps.sh installs it)" >&2
    exit 1
  fi
done

mkdir -p "$dir"
stop_session
trap 'stop_session' ERR

# A free display from :100 on (the low numbers are left to people's own sessions). Xvfb
# writes the number to the fifo once it accepts connections, or exits when the display is
# taken after all (another session started there at the same moment).
fifo="$dir/displayfd"
display=""
for number in $(seq 100 199); do
  if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
    continue
  fi
  rm -f "$fifo"
  mkfifo "$fifo"
  setsid Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  ready=""
  read -r -t 30 ready <"$fifo" || true
  rm -f "$fifo"
  if [ "$ready" = "$number" ]; then
    display=":$number"
    break
  fi
  stop_session
done
if [ -z "$display" ]; then
  echo "x_session: Xvfb did not start (see $dir/xvfb.log)" >&2
  exit 1
fi

DISPLAY=$display setsid openbox --sm-disable </dev/null >"$dir/openbox.log" 2>&1 &
echo $! >"$dir/openbox.pid"
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 100); do
  if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "$display" >"$dir/display"
    exit 0
  fi
  if ! kill -0 "$(cat "$dir/openbox.pid")" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
echo "x_session: the window manager did not start on $display (see $dir/openbox.log)" >&2
stop_session
exit 1
