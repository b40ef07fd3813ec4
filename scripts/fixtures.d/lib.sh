# Oracle writers shared by every fixture recipe (sourced by scripts/make-fixtures,
# not a recipe itself), and at the end the MP4 box edits recipes share. Each
# writer reads one ffprobe/ffmpeg view of FILE and stores it next to FILE, so
# tests compare against FFmpeg without running it.
#
# CSV: one header row, comma-separated, no quoting; a value ffprobe gives as
# N/A (or does not give at all for this stream) is an empty cell. Other texts
# stay as ffprobe prints them ("unknown" profile, level -99 …).

# probe_csv SECTION COLUMNS FILE [ffprobe args…]: the COLUMNS (comma list) of
# every top-level SECTION (packet, frame, stream) ffprobe prints, in the order
# given. The flat writer names each value by its full path, which keeps the
# streams listed again under each programme out, and fixes ffprobe's own field
# order and N/A spelling.
probe_csv() {
  local section=$1 columns=$2 file=$3
  shift 3
  echo "$columns"
  ffprobe -v error "$@" -show_entries "$section=$columns" -of flat "$file" |
    awk -v prefix="${section}s.$section." -v columns="$columns" '
      BEGIN { n = split(columns, col, ",") }
      function flush() {
        if (current == "") return
        line = ""
        for (c = 1; c <= n; c++) line = line (c > 1 ? "," : "") ((col[c] in value) ? value[col[c]] : "")
        print line
        delete value
      }
      index($0, prefix) == 1 {
        rest = substr($0, length(prefix) + 1)
        if (!match(rest, /^[0-9]+\.[a-z_0-9]+=/)) next      # nested side data
        dot = index(rest, "."); eq = index(rest, "=")
        item = substr(rest, 1, dot - 1)
        key = substr(rest, dot + 1, eq - dot - 1)
        v = substr(rest, eq + 1)
        if (v ~ /^".*"$/) v = substr(v, 2, length(v) - 2)
        if (v == "N/A") v = ""
        if (v ~ /[,\\]/) { print "unexpected value " key "=" v > "/dev/stderr"; exit 1 }
        if (item != current) { flush(); current = item }
        value[key] = v
      }
      END { flush() }'
}

# FILE.packets.csv: every packet of every stream, in file order.
oracle_packets() {
  probe_csv packet stream_index,codec_type,pts,dts,duration,size,pos,flags "$1" >"$1.packets.csv"
}

# FILE.frames.csv: every decoded picture of the video streams, in output order.
oracle_frames() {
  probe_csv frame stream_index,pict_type,key_frame,pkt_pos,pkt_size,interlaced_frame,top_field_first,coded_picture_number,display_picture_number \
    "$1" -select_streams v >"$1.frames.csv"
}

# FILE.shown.csv: every decoded picture of the first video stream in output
# order with its times in the stream's time base: the presentation time
# ffprobe gives it, the decoding time of the packet that made the decoder
# put it out (empty for those drained at the end), its best-effort time,
# and the file position of its own packet.
oracle_shown() {
  probe_csv frame pict_type,pts,pkt_dts,best_effort_timestamp,pkt_pos "$1" -select_streams v:0 >"$1.shown.csv"
}

# FILE.streams.csv: one row per stream. id is the PID (TS) or stream id (PS)
# as ffprobe prints it, empty for elementary streams.
oracle_streams() {
  probe_csv stream index,id,codec_type,codec_name,profile,level,width,height,pix_fmt,field_order,sample_rate,channels,bit_rate \
    "$1" >"$1.streams.csv"
}

# The timing sweep's oracles of FILE (docs/timing-sweep.md): every picture
# FFmpeg shows decoded on the plain C path (FILE.default.framemd5), its
# pictures with their times (FILE.pictures.csv), the packets
# (FILE.avipackets.csv for AVI, whose packets ffprobe gives no pts) and the
# streams.
oracle_sweep() {
  ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -cpuflags 0 -idct simple -i "$1" -map 0:v:0 \
    -fps_mode passthrough -f framemd5 - >"$1.default.framemd5"
  probe_csv frame pict_type,key_frame,best_effort_timestamp,best_effort_timestamp_time,pts,pkt_dts,pkt_pos,interlaced_frame \
    "$1" -select_streams v >"$1.pictures.csv"
  case $1 in
    *.avi) probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$1" >"$1.avipackets.csv" ;;
    *) oracle_packets "$1" ;;
  esac
  oracle_streams "$1"
}

# FILE.video.md5: the MD5 of the first video stream's bytes as FFmpeg copies
# them out (the PES payloads, in file order).
oracle_video_md5() {
  ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -map 0:v:0 -c copy -f data - | md5sum | cut -d' ' -f1 >"$1.video.md5"
}

# FILE.trace.txt: the header syntax FFmpeg's trace_headers filter reads from
# the video stream (MPEG-2, H.264), with the "[trace_headers @ 0x…] " prefix
# dropped because the address changes from run to run. A trace longer than
# TRACE_LIMIT bytes covers only the first TRACE_CUT_FRAMES pictures.
TRACE_LIMIT=${TRACE_LIMIT:-1048576}
TRACE_CUT_FRAMES=${TRACE_CUT_FRAMES:-12}
trace_headers() {
  ffmpeg -hide_banner -nostdin -nostats -loglevel info -i "$1" "${@:2}" -map 0:v:0 -c copy -bsf:v trace_headers -f null - 2>&1 |
    sed -n 's/^\[trace_headers @ 0x[0-9a-f]*\] //p'
}
oracle_trace() {
  trace_headers "$1" >"$1.trace.txt"
  if [ "$(stat -c %s "$1.trace.txt")" -gt "$TRACE_LIMIT" ]; then
    trace_headers "$1" -frames:v "$TRACE_CUT_FRAMES" >"$1.trace.txt"
    echo "note: $1.trace.txt covers the first $TRACE_CUT_FRAMES pictures only: list it as trace-cut" >&2
  fi
}

# FILE.framemd5: the MD5 of every decoded picture, in output order, decoded
# the way the engine decodes: one thread, bit-exact, the simple IDCT (libxvid
# streams would otherwise switch FFmpeg to its xvid IDCT), no frame-rate
# conversion. PIX_FMT, when given, converts the pictures first.
oracle_framemd5() {
  local file=$1 pix_fmt=${2:-}
  ffmpeg -hide_banner -loglevel error -nostdin -cpuflags 0 -threads 1 -flags +bitexact -idct simple \
    -i "$file" -map 0:v:0 -fps_mode passthrough ${pix_fmt:+-pix_fmt "$pix_fmt"} -f framemd5 - >"$file.framemd5"
}

# FILE.pict.txt: the picture-header line FFmpeg's MPEG-4/H.263 decoder prints
# for every picture it reads (-debug pict): quantiser, f_codes, type,
# interlace, quarter-sample, partitioning, warping points, rounding, times.
# Only the lines of the decoder that runs last are kept (probing opens one
# of its own), its "[mpeg4 @ 0x…] " prefix is dropped, and so is a repeat of
# the first picture's line (libxvid streams make the decoder read it twice).
oracle_pict() {
  local file=$1
  ffmpeg -hide_banner -nostdin -nostats -loglevel debug -threads 1 -debug pict -i "$file" -map 0:v:0 -f null - 2>&1 |
    awk '
      match($0, /^\[(mpeg4|h263|h263p|flv) @ 0x[0-9a-f]+\] /) {
        prefix = substr($0, RSTART, RLENGTH)
        addr = prefix; sub(/\] $/, "", addr); sub(/^.* @ /, "", addr)
        body = substr($0, RLENGTH + 1)
        if (body !~ /^qp:/) next
        if (addr != last) { n = 0; last = addr }
        lines[addr, ++n] = body; count[addr] = n
      }
      END {
        for (i = 1; i <= count[last]; i++) {
          if (i == 2 && lines[last, 2] == lines[last, 1]) continue
          print lines[last, i]
        }
      }' >"$file.pict.txt"
}

# FILE.mbinfo.txt: the macroblock rows FFmpeg's MPEG-4/H.263 decoder prints
# for every picture (-debug mb_type+qp, simple IDCT, one thread): a line
# "type: X" per picture, then one line per macroblock row of five-character
# cells: quantiser (2), type (S skipped, > forward, i intra, A intra with
# AC prediction, ...), partition (+ four vectors) and interlace. Only the
# decoder that runs last is kept (probing opens one of its own) and its
# "[mpeg4 @ 0x…] " prefix is dropped.
oracle_mbinfo() {
  local file=$1
  ffmpeg -hide_banner -nostdin -nostats -loglevel debug -threads 1 -idct simple -debug mb_type+qp -i "$file" \
    -map 0:v:0 -f null - 2>&1 |
    awk '
      match($0, /^\[(mpeg4|h263|h263p) @ 0x[0-9a-f]+\] /) {
        addr = substr($0, RSTART, RLENGTH); sub(/\] $/, "", addr); sub(/^.* @ /, "", addr)
        body = substr($0, RLENGTH + 1)
        if (body ~ /^New frame, type: /) { sub(/^New frame, /, "", body) }
        else if (body !~ /^( *[0-9]+[^0-9 ]..)+ *$/) next
        if (addr != last) { n = 0; last = addr }
        lines[addr, ++n] = body; count[addr] = n
      }
      END { for (i = 1; i <= count[last]; i++) print lines[last, i] }' >"$file.mbinfo.txt"
}

# box_edit FILE PATH CODE: rewrites the payload of one MP4 box (see
# mp4-box-edit.pl, beside this file).
box_edit() { perl "$(dirname "${BASH_SOURCE[0]}")/mp4-box-edit.pl" "$@"; }

# shorten FILE MS: the track's single edit made MS (movie time scale,
# 1/1000 s) shorter.
shorten() {
  box_edit "$1" moov/trak/edts/elst '
    my ($head, $count, $duration, @rest) = unpack "N N N N*", $_;
    die "one edit of version 0 expected" if $head >> 24 || $count != 1;
    $_ = pack "N N N N*", $head, $count, $duration - '"$2"', @rest;'
}

# zero_deltas FILE SAMPLES: the 'stts' deltas of the given samples (counted
# from 1, a comma list) set to 0; the table is set out one delta a sample
# and put back as runs.
zero_deltas() {
  box_edit "$1" moov/trak/mdia/minf/stbl/stts '
    my ($head, $n, @runs) = unpack "N*", $_;
    my @d;
    while (@runs) { my ($count, $delta) = splice @runs, 0, 2; push @d, ($delta) x $count }
    $d[$_ - 1] = 0 for ('"$2"');
    my @out;
    for (@d) { if (@out && $out[-1][1] == $_) { $out[-1][0]++ } else { push @out, [1, $_] } }
    $_ = pack "N*", $head, scalar @out, map { @$_ } @out;'
}
