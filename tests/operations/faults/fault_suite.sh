#!/usr/bin/env bash
# Fault injection through `lumivorant copy` and `lumivorant convert`.
# Usage: fault_suite.sh LUMIVORANT SHIM SCRATCH SCENARIO
set -u
LUMI=$1 SHIM=$2 SCRATCH=$3 SCENARIO=$4
WORK="$SCRATCH/$SCENARIO"
rm -rf "$WORK" && mkdir -p "$WORK/in" || exit 1
IN="$WORK/in"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
failures=0 points=0 refused=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

convert -size 40x30 xc:red "$IN/a.jpg" && convert -size 20x10 gradient:blue-white "$IN/b.png" &&
    convert -size 16x12 xc:green "$IN/c.tif" || { echo "cannot make photos"; exit 1; }
SOURCES=("$IN/a.jpg" "$IN/b.png" "$IN/c.tif")
sources_sum() { cat "${SOURCES[@]}" 2>/dev/null | cksum; }
BEFORE=$(sources_sum)
ERRNOS=(ENOSPC EIO EACCES)

names_of() {  # names_of copy|convert
    if [ "$1" = copy ]; then echo "a.jpg b.png c.tif"; else echo "a.jpg b.jpg c.jpg"; fi
}
verb_of() { if [ "$1" = copy ]; then echo copied; else echo converted; fi; }
# lumi OP OUT [extra args…]: runs lumivorant OP on the three photos, leaving $status $stdout
# $stderr; the variables of FAULT_ENV (the shim's) are given to lumivorant alone.
FAULT_ENV=()
lumi() {
    local op=$1 out=$2; shift 2
    local args=()
    [ "$op" = convert ] && args=(--format jpeg --jobs 1)
    stdout=$(env "${FAULT_ENV[@]}" "$LUMI" "$op" "${SOURCES[@]}" --output "$out" "${args[@]}" "$@" \
        2>"$WORK/stderr")
    status=$?
    stderr=$(cat "$WORK/stderr")
}
# faulty OP OUT CALL AT ERRNO [ACTION]: the same under the shim
faulty() {
    local op=$1 out=$2 call=$3 at=$4 err=$5 action=${6:-fail}
    FAULT_ENV=(LD_PRELOAD="$SHIM" LV_FAULT_PATHS="$out:$IN" LV_FAULT_CALL="$call"
        LV_FAULT_AT="$at" LV_FAULT_ERRNO="$err" LV_FAULT_ACTION="$action")
    lumi "$op" "$out"
    FAULT_ENV=()
}
# counts OP: how many calls of each kind a clean run makes, as "open=… write=… …"
counts() {
    local out="$WORK/count-$1"
    rm -rf "$out"
    FAULT_ENV=(LD_PRELOAD="$SHIM" LV_FAULT_PATHS="$out:$IN" LV_FAULT_COUNTS="$WORK/counts")
    lumi "$1" "$out"
    FAULT_ENV=()
    [ "$status" -eq 0 ] || fail "clean $1 run failed: $stderr"
    cat "$WORK/counts"
}
count_of() { sed -n "s/.*$2=\([0-9]*\).*/\1/p" <<<"$1"; }  # count_of COUNTS KIND
reference() {  # reference OP: a clean run's outputs in $WORK/ref-OP
    lumi "$1" "$WORK/ref-$1"
    [ "$status" -eq 0 ] || fail "reference $1 run failed: $stderr"
}

# check OP OUT WHAT: after a run, every destination is complete (identical to the clean run's) or
# absent, nothing else is in the folder, sources are unchanged, and the summary, the exit status
# and the error lines say exactly how many photos were done.
check() {
    local op=$1 out=$2 what=$3 present=0 name entry
    for entry in $(ls -A "$out" 2>/dev/null); do
        [[ " $(names_of "$op") " == *" $entry "* ]] || fail "$what: unexpected “$entry” in the output folder"
    done
    for name in $(names_of "$op"); do
        [ -e "$out/$name" ] || continue
        present=$((present + 1))
        cmp -s "$out/$name" "$WORK/ref-$op/$name" || fail "$what: $name is not complete"
    done
    if [ -z "$stdout" ] && grep -q "^lumivorant $op: The folder “$out” cannot be written to." <<<"$stderr"; then
        # The folder refused the probe made before the batch: nothing was started.
        [ "$present" -eq 0 ] && [ "$status" -eq 1 ] || fail "$what: refused, yet $present outputs, status $status"
        [ "$(wc -l <<<"$stderr")" -eq 1 ] || fail "$what: more than the refusal said: $stderr"
        [ "$(sources_sum)" = "$BEFORE" ] || fail "$what: a source was changed"
        refused=$((refused + 1))
        points=$((points + 1))
        return
    fi
    [ "$stdout" = "$present $(verb_of "$op"), $((3 - present)) failed" ] ||
        fail "$what: stdout “$stdout” with $present outputs present"
    [ "$status" -eq $((present == 3 ? 0 : 1)) ] || fail "$what: exit status $status with $present outputs"
    local lines; lines=$(grep -c "^lumivorant $op: $IN/" <<<"$stderr")
    [ "$lines" -eq $((3 - present)) ] || fail "$what: $lines error lines for $((3 - present)) failures: $stderr"
    grep -q "lumivorant-" <<<"$stderr" && fail "$what: a temporary file is named: $stderr"
    [ "$(sources_sum)" = "$BEFORE" ] || fail "$what: a source was changed"
    points=$((points + 1))
}

# sweep OP: a fault at every counted call of every kind, the errno taking turns; each kind's
# first call also with every errno.
sweep() {
    local op=$1 c kind n total err start=$points
    reference "$op"
    c=$(counts "$op")
    for kind in open write fsync rename; do
        total=$(count_of "$c" $kind)
        [ "$total" -gt 0 ] || fail "no $kind calls counted for $op"
        for ((n = 1; n <= total; n++)); do
            err=${ERRNOS[$((n % 3))]}
            rm -rf "$WORK/out" && mkdir -p "$WORK/out"
            faulty "$op" "$WORK/out" $kind $n "$err"
            check "$op" "$WORK/out" "$op, $kind #$n $err"
        done
        for err in "${ERRNOS[@]}"; do
            rm -rf "$WORK/out" && mkdir -p "$WORK/out"
            faulty "$op" "$WORK/out" $kind 1+ "$err"
            check "$op" "$WORK/out" "$op, every $kind from the first, $err"
        done
    done
    echo "$op: $((points - start)) fault points checked ($c)"
}

# kills OP STEP: SIGKILL at every STEP-th counted write and at every fsync and rename; the folder
# then holds complete outputs and recognisable hidden leftovers only, and the next run into it
# removes the leftovers and completes the batch.
kills() {
    local op=$1 step=$2 c kind n total entry start=$points
    reference "$op"
    c=$(counts "$op")
    for kind in write fsync rename; do
        total=$(count_of "$c" $kind)
        local inc=1
        [ "$kind" = write ] && inc=$step
        for ((n = 1; n <= total; n += inc)); do
            rm -rf "$WORK/out" && mkdir -p "$WORK/out"
            faulty "$op" "$WORK/out" $kind $n EIO kill
            [ "$status" -eq 137 ] || fail "$op, kill at $kind #$n: exit status $status"
            for entry in $(ls -A "$WORK/out"); do
                if [[ "$entry" == .* ]]; then
                    [[ "$entry" =~ ^\.+lumivorant-[0-9]+- ]] ||
                        fail "$op, kill at $kind #$n: unrecognisable leftover “$entry”"
                elif ! cmp -s "$WORK/out/$entry" "$WORK/ref-$op/$entry"; then
                    fail "$op, kill at $kind #$n: $entry is not complete"
                fi
            done
            lumi "$op" "$WORK/out" --on-conflict skip
            [ "$status" -eq 0 ] || fail "$op, rerun after kill at $kind #$n: $stderr"
            [ "$(ls -A "$WORK/out" | tr '\n' ' ')" = "$(names_of "$op") " ] ||
                fail "$op, rerun after kill at $kind #$n left “$(ls -A "$WORK/out" | tr '\n' ' ')”"
            for entry in $(names_of "$op"); do
                cmp -s "$WORK/out/$entry" "$WORK/ref-$op/$entry" ||
                    fail "$op, rerun after kill at $kind #$n: $entry is not complete"
            done
            [ "$(sources_sum)" = "$BEFORE" ] || fail "$op, kill at $kind #$n: a source was changed"
            points=$((points + 1))
        done
    done
    echo "$op: $((points - start)) kill points checked"
}

case "$SCENARIO" in
copy-faults) sweep copy ;;
convert-faults) sweep convert ;;
kill-and-rerun)
    kills copy 1
    kills convert 5
    ;;
mid-run-changes)
    for op in copy convert; do
        reference "$op"
        # A source vanishes once the batch has begun: that photo fails, by its path; the rest go on.
        cp "$IN/b.png" "$WORK/b.keep"
        rm -rf "$WORK/out" && mkdir -p "$WORK/out"
        faulty "$op" "$WORK/out" rename 1 EIO "run:rm -f '$IN/b.png'"
        cp "$WORK/b.keep" "$IN/b.png"
        check "$op" "$WORK/out" "$op, a source removed mid-run"
        [ "$stdout" = "2 $(verb_of "$op"), 1 failed" ] || fail "$op, vanished source: “$stdout”"
        grep -qF "$IN/b.png: " <<<"$stderr" || fail "$op, vanished source not named: $stderr"
        # The destination folder is removed mid-run: what is left is complete, the rest fails.
        rm -rf "$WORK/out" && mkdir -p "$WORK/out"
        faulty "$op" "$WORK/out" rename 1 EIO "run:rm -rf '$WORK/out'"
        [ -e "$WORK/out" ] && fail "$op: the removed output folder came back"
        [ "$stdout" = "0 $(verb_of "$op"), 3 failed" ] || fail "$op, removed folder: “$stdout”"
        [ "$status" -eq 1 ] || fail "$op, removed folder: exit status $status"
        grep -q "No such file or directory" <<<"$stderr" || fail "$op, removed folder: $stderr"
        [ "$(sources_sum)" = "$BEFORE" ] || fail "$op: a source was changed"
    done
    # A source rewritten during the batch is copied whole, old or new, never a mix.
    cp "$IN/c.tif" "$WORK/c.old"
    convert -size 64x64 xc:yellow "$WORK/c.new.tif"
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    faulty copy "$WORK/out" rename 1 EIO "run:cp '$WORK/c.new.tif' '$IN/c.tif'"
    [ "$stdout" = "3 copied, 0 failed" ] || fail "rewritten source: “$stdout”"
    cmp -s "$WORK/out/c.tif" "$WORK/c.new.tif" || cmp -s "$WORK/out/c.tif" "$WORK/c.old" ||
        fail "the copy of a rewritten source is neither the old nor the new file"
    cp "$WORK/c.old" "$IN/c.tif"
    ;;
read-only)
    for op in copy convert; do
        reference "$op"
        # Every open and every rename in the folder refused, as in a read-only folder.
        for call in open rename; do
            rm -rf "$WORK/out" && mkdir -p "$WORK/out"
            FAULT_ENV=(LD_PRELOAD="$SHIM" LV_FAULT_PATHS="$WORK/out" LV_FAULT_CALL=$call
                LV_FAULT_AT=1+ LV_FAULT_ERRNO=EACCES)
            lumi "$op" "$WORK/out"
            FAULT_ENV=()
            refused=0
            check "$op" "$WORK/out" "$op, read-only folder ($call)"
            # A folder where nothing opens is refused before the batch; one where nothing can be
            # renamed into place fails every photo.
            if [ "$call" = open ]; then
                [ "$refused" -eq 1 ] || fail "$op read-only: not refused up front: “$stdout” $stderr"
            else
                [ "$stdout" = "0 $(verb_of "$op"), 3 failed" ] || fail "$op read-only: “$stdout”"
            fi
            grep -q "Permission denied" <<<"$stderr" || fail "$op read-only: $stderr"
        done
        if [ "$(id -u)" -ne 0 ]; then  # a real read-only folder, where permissions bind
            rm -rf "$WORK/ro" && mkdir -p "$WORK/ro" && chmod 555 "$WORK/ro"
            lumi "$op" "$WORK/ro"
            chmod 755 "$WORK/ro"
            check "$op" "$WORK/ro" "$op, chmod 555 folder"
        fi
    done
    ;;
interactive)
    # --interactive asks on a terminal (script gives the command one), with "Apply to All".
    mkdir -p "$WORK/out"
    cp "$IN/a.jpg" "$WORK/out/a.jpg"
    cp "$IN/b.png" "$WORK/out/b.png"
    cmd="'$LUMI' copy -i '$IN/a.jpg' '$IN/b.png' '$IN/c.tif' --output '$WORK/out'"
    talk=$(printf 'k\nk\n' | script -qec "$cmd" /dev/null 2>&1)
    grep -q "“a.jpg” couldn’t be copied to “out”." <<<"$talk" || fail "no question asked: $talk"
    grep -q "Keep Both Files (k)" <<<"$talk" || fail "the choices are not offered: $talk"
    grep -q "3 copied, 0 failed" <<<"$talk" || fail "keep both: $talk"
    [ "$(ls -A "$WORK/out" | tr '\n' '|')" = "a 2.jpg|a.jpg|b 2.png|b.png|c.tif|" ] ||
        fail "after keep both: $(ls -A "$WORK/out" | tr '\n' ' ')"
    # "s!" skips this one and every later existing file without asking again.
    talk=$(printf 's!\n' | script -qec "$cmd" /dev/null 2>&1)
    [ "$(grep -c "couldn’t be copied" <<<"$talk")" -eq 1 ] || fail "asked more than once: $talk"
    grep -q "0 copied, 0 failed, 3 skipped" <<<"$talk" || fail "skip all: $talk"
    # "q" stops: nothing more is done, and the summary says so.
    talk=$(printf 'q\n' | script -qec "$cmd" /dev/null 2>&1)
    grep -q "0 copied, 0 failed, 3 not processed (stopped)" <<<"$talk" ||
        grep -q "0 copied, 1 failed, 2 not processed (stopped)" <<<"$talk" || fail "stop: $talk"
    # Without a terminal the policy answers, with a warning.
    lumi copy "$WORK/out" -i
    grep -q "needs a terminal" <<<"$stderr" || fail "no warning without a terminal: $stderr"
    [ "$stdout" = "0 copied, 3 failed" ] || fail "policy without a terminal: “$stdout”"
    ;;
*)
    echo "unknown scenario $SCENARIO"; exit 2 ;;
esac

[ "$failures" -eq 0 ] && echo "$SCENARIO: ok"
exit $((failures > 0))
