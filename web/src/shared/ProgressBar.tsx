// A styled progress bar: a light track with the done part filled, so 0 % reads as empty in every
// theme (the native bar's dark track made an empty bar look full).

export function ProgressBar({ value, label, className = "" }: { value: number; label: string; className?: string }) {
  const percent = Math.max(0, Math.min(100, Math.round(value)));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      className={`h-1.5 overflow-hidden rounded-full bg-muted ${className}`}
      data-progress-track=""
    >
      <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${percent}%` }} data-progress-fill="" />
    </div>
  );
}
