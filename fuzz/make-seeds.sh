#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/<target>/: small inputs in the
# shapes the tests build (CR LF, lone CR, LF-only and Ctrl-Z files, the
# realignment at the first "/" after line 22, rules and line-number texts).
# The files are kept in the repository; run this again after changing it.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus && cd corpus

byte() { printf "\\$(printf '%03o' "$1")"; }

# Lines "L1".."Ln" joined with the line end $2, with line 25 a date.
gap_lines() {
  local count=$1 end=$2 k
  for ((k = 1; k <= count; k++)); do
    if ((k == 25)); then printf '12/31/99%b' "$end"; else printf 'L%d%b' "$k" "$end"; fi
  done
}

# The conversion target's header: flags, read cap, rows, columns, failing
# call, its refusal, then the length of the drop file that follows.
conversion() {
  local name=$1 flags=$2 cap=$3 rows=$4 columns=$5 call=$6 refusal=$7 drop=$8 rules=$9
  local length=${#drop}
  {
    byte "$flags"; byte "$cap"; byte "$rows"; byte "$columns"; byte "$call"; byte "$refusal"
    byte $((length & 255)); byte $((length >> 8))
    printf '%s%s' "$drop" "$rules"
  } >"conversion/$name"
}

rm -rf line_reader numeric_value conversion rule_file
mkdir -p line_reader numeric_value conversion rule_file
export LC_ALL=C

# Line reader: a read-cap byte, then the file.
{ byte 0; gap_lines 52 '\r\n'; } >line_reader/crlf-lines
{ byte 0; printf 'one\rtwo\r\r\nthree'; } >line_reader/lone-cr-and-cr-cr-lf
{ byte 0; printf '%0126d\r\nnext\r\n' 0; } >line_reader/cr-lf-across-blocks
{ byte 7; gap_lines 30 '\n'; } >line_reader/lf-only-small-reads
{ byte 0; printf 'first\r\n\x1asecond\r\n'; } >line_reader/ctrl-z-between-lines
{ byte 0; printf '\x1aafter'; } >line_reader/ctrl-z-first
{ byte 1; printf 'a\rb\r\nc\x80\xff\t\x00d\r'; } >line_reader/odd-bytes-one-byte-reads
{ byte 0; head -c 32750 /dev/zero | tr '\0' 'q'; printf '\r\n'; } >line_reader/longest-line
{ byte 0; head -c 32751 /dev/zero | tr '\0' 'q'; printf '\r\n'; } >line_reader/line-too-long
: >line_reader/empty

# Line-number texts.
index=0
for text in 7 '  7' '7 and more' 2.5 3.5 2.5000001 52.5 53 -1 40000 1E1 1e9999 1d-5 \
  '&H1A' '&hffff' '&H8000' '&B101' '&O17' '&Q17' '&9' '&' + - . 1.2.3 +-1 \
  123456789012345678901234 0.000001e6 $'\t\n 12' 32767.5 -32768.5 65535.9 abc ''; do
  printf '%s' "$text" >"numeric_value/text-$((index++))"
done

# Whole runs. Each text is captured with a final "." that is cut off again,
# since $(...) would drop the line feeds at its end.
capture() { "$@"; printf .; }
gap=$(capture gap_lines 52 '\r\n') && gap=${gap%.}
lf=$(capture gap_lines 52 '\n') && lf=${lf%.}
short=$(capture gap_lines 22 '\r\n') && short=${short%.}
lone=$(capture gap_lines 52 '\r') && lone=${lone%.}
before30=$(capture gap_lines 29 '\r\n') && before30=${before30%.}
example_rules=$'7\r\nold\r\nNew\r\n23\r\n*\r\nx\r\n\r\nabc\r\ndef\r\n5\r\n'
conversion gap-no-rules 0 0 0 0 0 0 "$gap" ''
conversion gap-example-rules 0 0 0 0 0 0 "$gap" "$example_rules"
conversion lf-only 0 0 0 0 0 0 "$lf" ''
conversion twenty-two-lines 0 0 0 0 0 0 "$short" ''
conversion ctrl-z-in-line-30 0 0 0 0 0 0 "$before30"$'L3\x1a0\r\n' ''
conversion lone-cr 0 0 0 0 0 0 "$lone" ''
slash27=''
for ((k = 1; k <= 52; k++)); do
  if ((k == 27)); then slash27+=$'x/y\r\n'; else slash27+="L$k"$'\r\n'; fi
done
conversion slash-in-line-27 0 0 0 0 0 0 "$slash27" ''
conversion rule-indexes 0 0 0 0 0 0 "$gap" $'2.5\r\n*\r\na\r\n&H1A\r\n*\r\nb\r\n53\r\n*\r\nc\r\n'
conversion rule-overflow 0 0 0 0 0 0 "$gap" $'40000\r\n*\r\nc\r\n'
conversion argument-lower-case 1 0 0 0 0 0 "$gap" ''
conversion argument-blanks 2 0 0 0 0 0 "$gap" ''
conversion argument-subdirectory 3 0 0 0 0 0 "$gap" "$example_rules"
conversion read-only-directory 4 0 0 0 0 0 "$gap" "$example_rules"
conversion read-only-file 8 0 0 0 0 0 "$gap" ''
conversion linked 16 0 0 0 0 0 "$gap" ''
conversion no-rule-file 32 0 0 0 0 0 "$gap" ''
conversion no-terminal 64 0 0 0 0 0 "$gap" "$example_rules"
conversion failing-write 192 0 0 0 19 4 "$gap" ''
conversion failing-in-place-cut 196 0 0 0 23 5 "$gap" ''
conversion small-reads 0 5 0 0 0 0 "$gap" "$example_rules"
conversion small-screen 0 0 12 30 0 0 "$gap" ''
conversion narrow-screen 64 0 25 20 0 0 "$gap" $'53\r\n*\r\nc\r\n'

# Rule files against a table: a read-cap byte, the table part's length
# (two bytes), the kept lines 1 to 8 as bits, slot texts separated by LF,
# then the rule file.
rule_file() {
  local name=$1 cap=$2 table=$3 rules=$4 kept=${5:-0}
  local length=${#table}
  {
    byte "$cap"; byte $((length & 255)); byte $((length >> 8)); byte "$kept"
    printf '%s%s' "$table" "$rules"
  } >"rule_file/$name"
}
slots=$'\nCOM1:\n38400\n8\nabc\nABC\n\xc3\xa4\n\x84x'
rule_file example 0 "$slots" "$example_rules"
rule_file cases 0 "$slots" $'4\r\nabc\r\nx\r\n5\r\nabc\r\ny\r\n6\r\n\xc3\xa4\r\nz\r\n7\r\n\x84X\r\nw\r\n'
rule_file wildcards 5 "$slots" $'1\r\n*\r\n*\r\n2\r\n*\r\nlow\r\n2\r\nLOW\r\nup\r\n'
rule_file numbers 0 "$slots" $'2.5\r\n*\r\na\r\n&H1A\r\n*\r\nb\r\n53\r\n*\r\nc\r\n-0\r\n*\r\nd\r\n'
rule_file unix-and-cr 1 "$slots" $'3\n*\nq\n4\r*\rr\r'
rule_file kept-lines 0 "$slots" $'4\r\nabc\r\nx\r\n5\r\nabc\r\ny\r\n2.6\r\n*\r\nz\r\n' 12

