# Shared by tools/test and tools/run: a private Wine prefix inside the build
# folder, and an X display (Xvfb when there is none). Source it; call
# vnx_env_start and register vnx_env_stop as an exit trap.
VNX_STARTED_PIDS=()

vnx_env_start() {
  local build="$1"
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 91 140); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      VNX_STARTED_PIDS+=($!)
      export DISPLAY=":$n"
      break
    done
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # One persistent wineserver for the whole run: every Wine process starts fast.
  wineserver -p >/dev/null 2>&1 &
  VNX_WINESERVER_STARTED=1
  sleep 0.5
  # No window manager runs on our own Xvfb (nor on a bare one we were given):
  # tell Wine its windows are unmanaged, or every window it hides or destroys
  # waits 2 s for a WM's answer. On a user's desktop the window manager does
  # its job.
  if [ ${#VNX_STARTED_PIDS[@]} -gt 0 ] || ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  else
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
  fi
}

vnx_env_stop() {
  if [ -n "${VNX_WINESERVER_STARTED:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  local p
  for p in "${VNX_STARTED_PIDS[@]}"; do
    kill "$p" >/dev/null 2>&1 || true
  done
}
