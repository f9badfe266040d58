@echo off
rem DROPDOOR.BAT - rewrites a node's DOOR.SYS with droptune.exe, then runs
rem the door.
rem
rem   DROPDOOR.BAT DROP-FILE DOOR [ARGUMENT ...]
rem
rem DROP-FILE is the node's DOOR.SYS, in quotes when its path holds blanks.
rem DOOR and up to seven arguments are passed on as they are written.
rem DOORSYS.CFG is read from the folder this batch file is in, beside
rem droptune.exe. The banner goes to NUL; the console shows the progress.
rem The exit status is the door's, or droptune's when the drop file could
rem not be rewritten (the door is then not started), or 2 when an argument
rem is missing.
setlocal DisableDelayedExpansion
if "%~1"=="" goto usage
if "%~2"=="" goto usage
set "DROPDOOR_FILE=%~1"
set "DROPDOOR_HOME=%~dp0"
rem Names are expanded only after the line is read, so a blank, "&" or ")"
rem in them is taken as part of the name.
setlocal EnableDelayedExpansion
pushd "!DROPDOOR_HOME!"
"!DROPDOOR_HOME!droptune.exe" !DROPDOOR_FILE! >NUL
set DROPDOOR_STATUS=!ERRORLEVEL!
popd
if not "!DROPDOOR_STATUS!"=="0" (
  echo DROPDOOR: !DROPDOOR_FILE! not rewritten, droptune status !DROPDOOR_STATUS!; door not started 1>&2
  exit /b !DROPDOOR_STATUS!
)
rem Last, and without CALL: a door that is a batch file itself ends this one.
endlocal & endlocal & %2 %3 %4 %5 %6 %7 %8 %9
exit /b %ERRORLEVEL%

:usage
echo Usage: DROPDOOR.BAT DROP-FILE DOOR [ARGUMENT ...] 1>&2
exit /b 2
