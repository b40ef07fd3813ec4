# MPEG files with one kind of damage each, that FFmpeg reads whole:
#
# - Program streams whose every marker bit of pack headers and PES time
#   stamps is cleared, and whose every seventh pack has its system clock
#   reference written so that its bytes read 00 00 01 E0 (or C0): a packet
#   start inside a pack header, only possible with its markers cleared.
# - An MPEG-1 system stream and a program stream whose first system
#   header's header_length has one bit flipped (bit 12: 4096 bytes more;
#   bit 15: 32768 more).
# - MPEG-1 video, 384x288, three B pictures, GOP 18, whose picture 49 in
#   file order (the I picture that opens the fourth group) has coding type
#   0: FFmpeg drops it and shows the three B pictures after it before the
#   last P picture of the group before.
#
# The damage is written by the small scripts below, walked unit by unit by
# the lengths, so every other byte stays.

# Clears the markers of every pack header and PES time stamp of an MPEG-2
# program stream, and writes the SCR bytes of every seventh pack (bytes 5 to
# 8 of the header) as 00 00 01 $1.
scr_start_codes() {
  perl -e '
    use strict;
    my $code = hex shift;
    local $/;
    my $d = <STDIN>;
    my $n = length $d;
    my $clear = sub { my ($at, $mask) = @_; substr($d, $at, 1) = chr(ord(substr($d, $at, 1)) & ~$mask & 0xFF); };
    my ($p, $packs) = (0, 0);
    while ($p + 6 <= $n) {
      if (substr($d, $p, 3) ne "\0\0\1") { $p++; next; }
      my $c = ord substr($d, $p + 3, 1);
      if ($c == 0xB9) { $p += 4; next; }
      if ($c == 0xBA) {
        $clear->($p + 4, 0x04); $clear->($p + 6, 0x04); $clear->($p + 8, 0x04);
        $clear->($p + 9, 0x01); $clear->($p + 12, 0x03);
        substr($d, $p + 5, 4) = "\0\0\1" . chr($code) if $packs++ % 7 == 6;
        $p += 14 + (ord(substr($d, $p + 13, 1)) & 7);
        next;
      }
      my $length = unpack "n", substr($d, $p + 4, 2);
      if ((($c >= 0xC0 && $c <= 0xEF) || $c == 0xBD) && (ord(substr($d, $p + 6, 1)) & 0xC0) == 0x80) {
        my $flags = ord(substr($d, $p + 7, 1)) >> 6;
        for my $s ($flags == 2 ? (0) : $flags == 3 ? (0, 5) : ()) { $clear->($p + 9 + $s + $_, 0x01) for (0, 2, 4); }
      }
      $p += 6 + $length;
    }
    print $d;
  ' "$1"
}

# Flips bit $1 of the first system header's header_length.
flip_system_header_length() {
  perl -e '
    my $bit = shift;
    local $/;
    my $d = <STDIN>;
    my $at = index($d, "\0\0\1\xBB");
    die "no system header" if $at < 0;
    substr($d, $at + 4, 2) = pack "n", unpack("n", substr($d, $at + 4, 2)) ^ (1 << $bit);
    print $d;
  ' "$1"
}

# A DVD's multiplex (2048-byte packs, 10.08 Mbit/s mux rate) at CIF.
$FF $V -f lavfi -i sine=frequency=350:sample_rate=48000 -t 2 -target pal-dvd -s 352x288 -b:v 1200k -maxrate 1500k \
  -g 18 -bf 2 -pix_fmt yuv420p $BX whole.vob
for code in E0 C0; do scr_start_codes "$code" <whole.vob >"ps_scr_reads_$code.vob"; done

$FF $V $A -t 1 -pix_fmt yuv420p -c:v mpeg1video -g 12 -bf 2 -c:a mp2 $BX -f mpeg whole.mpg
flip_system_header_length 12 <whole.mpg >sys_header_length_bit12.mpg
flip_system_header_length 15 <whole.vob >ps_header_length_bit15.vob
rm whole.vob whole.mpg

$FF -f lavfi -i testsrc2=size=384x288:rate=25 -t 3 -pix_fmt yuv420p -c:v mpeg1video -g 18 -bf 3 -q:v 6 $BX \
  -f mpeg1video whole.m1v
perl -e '
  local $/;
  my $d = <STDIN>;
  my ($i, $pictures) = (0, 0);
  while (($i = index($d, "\0\0\1", $i)) >= 0 && $i + 6 <= length $d) {
    if (ord(substr($d, $i + 3, 1)) == 0 && $pictures++ == 49) {
      die "not an I picture" if ((ord(substr($d, $i + 5, 1)) >> 3) & 7) != 1;
      substr($d, $i + 5, 1) = chr(ord(substr($d, $i + 5, 1)) & ~0x38 & 0xFF);
      last;
    }
    $i += 3;
  }
  print $d;
' <whole.m1v >ves_mpeg1_lost_gop_i.m1v
rm whole.m1v

for f in ps_scr_reads_E0.vob ps_scr_reads_C0.vob sys_header_length_bit12.mpg ps_header_length_bit15.vob; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
  oracle_framemd5 "$f"
  oracle_video_md5 "$f"
done
oracle_packets ves_mpeg1_lost_gop_i.m1v
oracle_frames ves_mpeg1_lost_gop_i.m1v
oracle_framemd5 ves_mpeg1_lost_gop_i.m1v
oracle_shown ves_mpeg1_lost_gop_i.m1v
