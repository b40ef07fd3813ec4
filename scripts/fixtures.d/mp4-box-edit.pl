# boxedit FILE PATH CODE: runs CODE on the payload (in $_) of the first box
# at PATH (such as moov/trak/mdia/minf/stbl/stts; trak[1] for the second)
# and writes the box back, its ancestors' sizes following its own. The
# movie box must come after the media data, whose offsets stay valid.
use strict; use warnings;
my ($file, $path, $code) = @ARGV;
open my $in, '<:raw', $file or die "$file: $!";
local $/; my $data = <$in>; close $in;
my @want = split m{/}, $path;
my ($start, $end, @parents) = (0, length $data);
for my $step (@want) {
  my ($type, $nth) = $step =~ /^(\w{4})(?:\[(\d+)\])?$/ or die "bad step $step";
  $nth //= 0;
  my $at = $start; my $found;
  while ($at + 8 <= $end) {
    my ($size, $t) = unpack 'NA4', substr $data, $at, 8;
    die "box size 0/1 not handled" if $size < 8;
    if ($t eq $type && $nth-- == 0) { $found = $at; last }
    $at += $size;
  }
  defined $found or die "$path: no $step";
  push @parents, $found;
  ($start, $end) = ($found + 8, $found + unpack 'N', substr $data, $found, 4);
}
my $box = pop @parents;
my $size = unpack 'N', substr $data, $box, 4;
$_ = substr $data, $box + 8, $size - 8;
eval $code; die $@ if $@;
my $delta = length($_) + 8 - $size;
substr($data, $box, $size) = pack('N', length($_) + 8) . substr($data, $box + 4, 4) . $_;
for my $p (@parents) { substr($data, $p, 4) = pack 'N', $delta + unpack 'N', substr $data, $p, 4 }
open my $out, '>:raw', $file or die "$file: $!"; print $out $data; close $out;
